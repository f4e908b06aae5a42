/*
 * Supplies a two-page article on flushing an engine as a single topic. The first page describes
 * the deposits that old oil leaves and the second gives the remedy, so the heading on the second
 * page makes sense only when the pages stay in this order.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view engine_flush_1[] = {
    "           Every engine that has run on petroleum oil carries",
    "         some of that oil's history inside it. Heat, moisture",
    "         and blow-by gases slowly turn part of the oil into",
    "         sludge and varnish, which settle in the valve covers",
    "         and the oil pan and narrow the passages that carry oil",
    "         to the bearings. Draining the oil does not remove them.",
    "         When such an engine is first switched to synthetic oil,",
    "         the new oil starts to dissolve the old deposits, turns",
    "         dark within a few hundred miles and has to carry dirt",
    "         it never made. Clean the old deposits out first, and",
    "         the synthetic can do its job from the start.",
    "",
};
// The steps follow a fixed order: the flush goes in with the old oil, because the loosened sludge
// has to leave with that oil, and the filter is changed after draining and before the refill. One
// can covers up to six quarts, so an engine that holds five needs one and an engine that holds
// eight is beyond it. The heading is centered by its leading blanks alone and must be spaced again
// if its words change.
constexpr std::string_view engine_flush_2[] = {
    "                      Oxbree Solves the Problem",
    "",
    "            Oxbree Engine Flush is a blend of gentle solvents and",
    "         detergents that loosens sludge and varnish and holds them",
    "         in suspension, so they drain out with the old oil.",
    "            Using it is simple. Warm the engine to its normal",
    "         running temperature and turn it off. Pour one can of",
    "         Engine Flush into the crankcase with the old oil, then",
    "         start the engine and let it idle for ten to fifteen",
    "         minutes. Do not drive the car while the flush is in it.",
    "         Shut it off, drain the oil while it is hot, change the",
    "         oil filter and refill with Oxbree synthetic motor oil.",
    "",
    "            Engine Flush is safe for seals and gaskets. One can",
    "         treats an engine that holds up to six quarts of oil.",
};
// clang-format on

constexpr Page engine_flush_pages[] = {{engine_flush_1}, {engine_flush_2}};

}  // namespace

// Refers to the two pages through engine_flush_pages. The empty entry that closes the first page
// belongs to its array, which makes that page 12 rows long.
const Topic engine_flush_topic{engine_flush_pages};

}  // namespace qav::lubricants
