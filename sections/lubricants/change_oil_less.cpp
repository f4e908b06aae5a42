/*
 * Supplies a three-page article on long oil change intervals as a single topic. The first page
 * sets out the intervals and works through a year of driving, the second gives the exceptions, and
 * the third points to the article on filters. The figures depend on one another, so an interval
 * cannot be changed without working the example again.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view change_oil_less_1[] = {
    "           For years the rule has been to change the oil every",
    "         3,000 miles, and for a petroleum oil that is sound advice.",
    "         Heat, dirt and fuel slowly wear it out, and once its",
    "         additives are spent it stops protecting the engine.",
    "           Oxbree synthetic oil does not wear out nearly so fast.",
    "         Its base stocks resist heat and oxidation, so it keeps its",
    "         strength far longer.",
    "           In normal driving, Oxbree recommends changing its motor",
    "         oil once every 25,000 miles or once a year, whichever",
    "         comes first, with a new filter and a quart to top up",
    "         every 12,500 miles. Check the dipstick at every fill-up.",
    "           Think what that means over the life of a car. A driver",
    "         who goes 15,000 miles a year changes ordinary oil five",
    "         times a year and buys five filters and twenty-five quarts.",
    "         With Oxbree the same driver changes once, buys two filters",
    "         and six quarts, and spends far fewer hours at the garage.",
};
// The five quarts saved per change are the same five as on page 1: 15,000 miles at 3,000 a change
// is 5 changes, and 5 times 5 gives the twenty-five quarts. The synthetic side there is one
// filling of 5 plus 1 quart at 12,500 miles, hence six quarts and two filters. The severe service
// rule on this page halves both limits, 25,000 miles to 12,500 and a year to six months.
constexpr std::string_view change_oil_less_2[] = {
    "           The savings do not end at the wallet. Every oil change",
    "         you skip is five quarts of used oil that need not be hauled",
    "         away and disposed of.",
    "           Poured into storm drains, used motor oil is one of the",
    "         largest sources of oil pollution in our rivers and lakes.",
    "",
    "           A few cautions. Long drain intervals are meant for",
    "         engines in good condition; one that burns oil or leaks",
    "         coolant should be repaired first. In severe service, such",
    "         as towing, short trips in cold weather or driving on dusty",
    "         roads, change the oil every 12,500 miles or six months. If",
    "         your car is still under the maker's warranty, keep to the",
    "         schedule in the owner's manual until the warranty runs out,",
    "         and save your receipts. You will still have the added",
    "         protection of Oxbree in the meantime.",
};
// Names the article that follows by its title and its position, so it depends on the menu order in
// articles.h, where this one is 9 and the filter article is 10.
constexpr std::string_view change_oil_less_3[] = {
    "           Ask your Oxbree dealer about the long-life filter to go",
    "         with it. The next article, Better Oil Filters, tells why.",
};
// clang-format on

constexpr Page change_oil_less_pages[] = {
    {change_oil_less_1}, {change_oil_less_2}, {change_oil_less_3}};

}  // namespace

// The only name this source gives to the rest of the program; the page arrays above have internal
// linkage and can be renamed or split freely, as long as change_oil_less_pages lists them.
const Topic change_oil_less_topic{change_oil_less_pages};

}  // namespace qav::lubricants
