/*
 * Holds the two-page article behind item 1 of the lubricants menu. The arrays of literal lines
 * become Pages, the Pages form a list, and the list makes the Topic whose address the menu keeps.
 * The text runs in order of time, and the first page ends on a question about the family car that
 * the second answers, so the two cannot change places.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view history_of_synthetics_1[] = {
    "                   Synthetic lubricants are not new. Chemists in Europe",
    "                 were building oils from simple molecules in the late",
    "                 1920s, looking for a lubricant that would not thicken",
    "                 in the cold or break down in the heat. Wartime",
    "                 shortages of crude oil pushed that work forward.",
    "                   The real proving ground came with the jet engine. In",
    "                 the 1950s, turbines spun faster and ran hotter than",
    "                 any piston engine before them, and mineral oil burned",
    "                 away or turned to sludge. The armed forces wrote",
    "                 strict standards for turbine oils, and only synthetics",
    "                 could meet them. Jets still run on synthetics today.",
    "                   Once the aircraft builders had shown what synthetics",
    "                 could do, somebody was bound to ask: if this oil can",
    "                 survive inside a jet engine, what could it do for the",
    "                 family car?",
};
// The empty string sets the closing paragraph apart from the history. Its "Twenty years on" counts
// from the early 1970s to the January 1994 date on the banner page, so 1973 plus twenty gives
// 1993; a later issue date would call for new wording here.
constexpr std::string_view history_of_synthetics_2[] = {
    "                   The first synthetic motor oils for cars reached the",
    "                 market in the early 1970s. They cost several times as",
    "                 much as regular oil, and many mechanics distrusted",
    "                 them. Most buyers were racers, pilots and fleet",
    "                 owners, people who kept careful records.",
    "                   The fuel shortages of 1973 helped as well. Drivers",
    "                 who sat in long lines for gasoline began to look for",
    "                 anything that would stretch a gallon.",
    "",
    "                   Twenty years on, synthetic oil is no longer a",
    "                 curiosity. It is sold in every state, and more",
    "                 drivers switch each year. Read on to see why.",
};
// clang-format on

constexpr Page history_of_synthetics_pages[] = {{history_of_synthetics_1},
                                                {history_of_synthetics_2}};

}  // namespace

// The page list, not the digits in the array names, decides what belongs to the topic and in what
// order.
const Topic history_of_synthetics_topic{history_of_synthetics_pages};

}  // namespace qav::lubricants
