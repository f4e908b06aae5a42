/*
 * Supplies a two-page article on grease as a single topic, the first page on how grease works and
 * the second on how to use and sell it. Both pages are set as a narrow column well to the right:
 * seventeen blanks of margin, nineteen where a paragraph opens, against nine and eleven in most of
 * the becoming_involved pages. Text moved here from another article has to be wrapped again, not
 * just indented.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view grease_1[] = {
    "                   Grease is oil held in place by a thickener,",
    "                 much as a sponge holds water. The thickener",
    "                 keeps the oil where it is needed, in a wheel",
    "                 bearing or a chassis joint, and lets it out a",
    "                 little at a time as the part turns and warms.",
    "                   An ordinary grease is only as good as the oil",
    "                 inside it. When a bearing runs hot, mineral oil",
    "                 thins out and bleeds away, and the thickener",
    "                 left behind bakes into a hard crust.",
    "                   Synthetic grease starts with a synthetic base",
    "                 oil, so it keeps its body over a far wider range",
    "                 of temperatures. It stays soft enough to pump",
    "                 through a grease gun on a January morning and",
    "                 firm enough to stay put in a wheel bearing in",
    "                 the August heat. It stands up to water, and it",
    "                 lasts longer, so parts need greasing less often.",
    "                   Oxbree makes synthetic greases for cars and",
    "                 trucks, farm and construction equipment, boat",
    "                 trailers and lawn mowers.",
};
// The wide margin leaves little room on the right. The row about greasing something every week has
// 17 blanks and 56 characters of text, 73 in all, which is seven short of 80, so a longer word
// there means moving text to the next row. The page has 18 rows, counting the empty one after the
// warning, against 19 on the first page.
constexpr std::string_view grease_2[] = {
    "                   Never mix two kinds of grease in the same bearing.",
    "",
    "                 The thickeners in different greases do not always get",
    "                 along, and a mixture can turn soft and run out of the",
    "                 bearing. Before you switch, wash the old grease out of",
    "                 the part with solvent, let it dry and pack it fresh.",
    "                   To pack a wheel bearing, press grease into the wide",
    "                 side of the bearing with the palm of your hand until it",
    "                 squeezes out between the rollers on top. Work all the",
    "                 way around, then coat the race with a thin film before",
    "                 the bearing goes back in.",
    "                   Grease is also one of the easiest products an Oxbree",
    "                 dealer can sell. Farmers, truckers and boat owners all",
    "                 grease something every week, and each of them has lost a",
    "                 bearing at the worst time. Show them a bearing that ran",
    "                 a season on synthetic grease and still looks new.",
    "                   Ask your Oxbree dealer which grease is right for each",
    "                 job on your farm, in your shop or on your boat trailer.",
};
// clang-format on

constexpr Page grease_pages[] = {{grease_1}, {grease_2}};

}  // namespace

// Defined once here and declared extern in articles.h, so that sources including the header share
// this one object. A third page would need its own array above and an entry in grease_pages; the
// topic definition itself would stay as it is.
const Topic grease_topic{grease_pages};

}  // namespace qav::lubricants
