/*
 * Builds the three-page article behind item 13 of the lubricants menu, from arrays of lines
 * through Pages to one Topic. It moves from why these engines need a special oil, to mixing, to
 * storage and where to buy. The first page names both premix and oil-injection systems, and the
 * last returns to them when it lists the container sizes.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view two_cycle_1[] = {
    "             If you own an outboard motor, a chain saw, a snowmobile or",
    "         a string trimmer, this article is for you.",
    "",
    "                                 2 Cycle Oil",
    "",
    "           A two-cycle engine has no oil pan. Its oil rides in with the",
    "         fuel, passes through the engine once and burns with it, so it",
    "         must protect the engine in a single pass and then burn cleanly.",
    "",
    "         *  Ordinary petroleum two-cycle oils leave ash and carbon that",
    "            foul spark plugs, stick piston rings and clog exhaust ports.",
    "",
    "         *  Oxbree synthetic 2-cycle oil burns clean, with little smoke",
    "            and almost no ash. Plugs stay clean, rings stay free and the",
    "            engine starts easier. The oil blends readily with gasoline,",
    "            even in cold weather, and works in premix and oil-injection",
    "            systems alike.",
};
// The amounts come from dividing the 128 ounces of a US gallon by the ratio: 128 / 50 is 2.56,
// given as 2.6; 128 / 32 is exactly 4; 128 / 100 is 1.28, given as about 1.3. Another ratio is
// worked out the same way, so 40:1 would be 3.2 ounces.
constexpr std::string_view two_cycle_2[] = {
    "            Mixing is easy. Pour the oil into a clean, empty fuel",
    "            can first, then add the gasoline, close the can and",
    "            shake it well.",
    "",
    "            Always mix at the ratio given in your owner's manual. At",
    "            50:1 that is 2.6 ounces of oil to a gallon of gasoline;",
    "            at 32:1 it is 4 ounces, and at 100:1 about 1.3 ounces.",
    "            Never guess: too little oil can seize an engine.",
    "",
    "            Mix only as much fuel as you will use in a month or so,",
    "            and label the can with the ratio so nobody puts it in",
    "            the wrong machine.",
};
// The outboard put up for the winter gives the reason for the rust inhibitors: the engine sits
// idle with no fresh oil passing through it.
constexpr std::string_view two_cycle_3[] = {
    "            Storage is hard on a two-cycle engine, such as an outboard",
    "            put up for the winter. Petroleum oils leave gum and",
    "            varnish in the carburetor and let rust form on the",
    "            bearings while the engine sits. Oxbree 2-cycle oil carries",
    "            rust inhibitors that cling to the metal for months, and it",
    "            burns clean, leaving no sticky deposits. Come spring, your",
    "            engine starts on the first pull instead of the twentieth.",
    "",
    "            Whether you run a chain saw in the woodlot, an outboard",
    "            motor on the lake or a snowmobile on the trail, Oxbree",
    "            2-cycle oil will keep it running cleaner and longer. Ask",
    "            your Oxbree dealer for it in handy bottles for premix, or",
    "            in quarts and gallons for oil-injected engines.",
};
// clang-format on

constexpr Page two_cycle_pages[] = {{two_cycle_1}, {two_cycle_2}, {two_cycle_3}};

}  // namespace

// The page list is defined just above because its three arrays must already be declared when it
// names them.
const Topic two_cycle_oil_topic{two_cycle_pages};

}  // namespace qav::lubricants
