/*
 * Builds the two-page article behind item 2 of the lubricants menu, passing its lines through
 * Pages into one Topic. The first page explains friction and ends with the savings reported by
 * truck fleets; the second turns that percentage into dollars for an ordinary driver.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// The first line of each page keeps its trailing blanks: the column was typed
// that way, and they show against a coloured background.
// clang-format off
constexpr std::string_view use_less_gas_1[] = {
    "                   Every engine burns part of its fuel just                 ",
    "                 fighting its own friction. Pistons slide against cylinder",
    "                 walls and the crankshaft turns in its bearings, and all of",
    "                 that drag is paid for at the gas pump. A thick, sluggish oil",
    "                 makes the engine work harder still, above all on a cold",
    "                 morning. Synthetic oil is built from molecules of one",
    "                 uniform size, so it flows freely when cold and slips between",
    "                 moving parts with less drag than oil refined from crude.",
    "                   Less drag means that more of every gallon goes to turning",
    "                 the wheels.",
    "                   Owners of truck fleets, who keep careful records of every",
    "                 gallon, commonly report savings of three to five percent",
    "                 after they switch to synthetics.",
    "",
};
// Opens with "That", meaning the three to five percent at the end of the page before, so it cannot
// stand first. The sum uses the middle of that range: 700 gallons at $1.10 is $770, and four
// percent is $30.80, rounded to about $30. A new gasoline price changes all of these figures
// together.
constexpr std::string_view use_less_gas_2[] = {
    "                   That may not sound like much, but it                 ",
    "                 adds up. A driver who buys 700 gallons a year at $1.10 a",
    "                 gallon spends $770 on gasoline; four percent of that is",
    "                 about $30, enough to pay for a good part of a year's oil.",
    "                 Add the longer life of the engine, and the change to",
    "                 synthetic oil more than pays for itself.",
};
// clang-format on

constexpr Page use_less_gas_pages[] = {{use_less_gas_1}, {use_less_gas_2}};

}  // namespace

// The menu refers to this object by name, while the page arrays can be renamed or split without
// touching the menu.
const Topic use_less_gas_topic{use_less_gas_pages};

}  // namespace qav::lubricants
