/*
 * Supplies a two-page article on oil filters as a single topic: the first page compares paper and
 * synthetic elements, the second covers the valve, the bypass system and the change interval. The
 * mileage figures are shared with the article on changing oil less often, which quotes them too.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view better_oil_filters_1[] = {
    "           An oil that lasts 25,000 miles needs a filter that can keep",
    "         up with it. The filter is the only thing that takes dirt,",
    "         worn metal and soot out of the oil, and an ordinary filter",
    "         was never built to do it for long.",
    "           Most filters on the parts counter use a paper element of",
    "         coarse cellulose fibers. It stops large particles but lets",
    "         the finest ones, which do the most wear to bearings and",
    "         cylinder walls, pass through. As the paper clogs, the bypass",
    "         valve opens and oil runs around it unfiltered.",
    "           The Oxbree extended-life filter uses a synthetic fiber",
    "         element that traps far smaller particles and holds far more",
    "         dirt before it clogs. Its steel can is heavier and its seals",
    "         and valves are made to last.",
};
// The filter interval is half the oil interval on the page before: 25,000 / 2 = 12,500 miles, so
// one filling of oil sees two filters. The same 12,500 and the same quart for topping up appear in
// change_oil_less.cpp and must agree with these. Paragraphs open with twelve blanks here and
// eleven on the first page; the indent is plain text, and nothing in this file evens it out.
constexpr std::string_view better_oil_filters_2[] = {
    "            Its anti-drainback valve is made of silicone rubber",
    "         instead of the usual nitrile, and it stays soft in the",
    "         heat, so the filter keeps its oil when the engine is off.",
    "         At the next start oil reaches the bearings in a moment,",
    "         not after seconds of dry running. That start is where most",
    "         engine wear happens.",
    "",
    "            For trucks and heavy equipment, Oxbree also offers a",
    "         bypass filter system that cleans a small stream of oil.",
    "            Change the Oxbree filter every 12,500 miles, halfway",
    "         between oil changes, and top up the oil then with a quart",
    "         of the same grade.",
};
// clang-format on

constexpr Page better_oil_filters_pages[] = {{better_oil_filters_1}, {better_oil_filters_2}};

}  // namespace

// Takes its pages in the order of the array above. The name must match the extern declaration in
// articles.h exactly, or this becomes a separate object that other sources cannot link to.
const Topic better_oil_filters_topic{better_oil_filters_pages};

}  // namespace qav::lubricants
