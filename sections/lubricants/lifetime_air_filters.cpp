/*
 * Makes the three-page article behind item 11 of the lubricants menu, going from lines to Pages to
 * a single Topic. The first page sets out the trouble with paper filters, the second explains the
 * reusable one and its care, and the third closes with the guarantee and sizes. The second
 * compares itself with the paper element, so it depends on the first.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view air_filters_1[] = {
    "           Dirt is the worst enemy an engine has. For every gallon",
    "         of gasoline it burns, a car engine draws in some nine",
    "         thousand gallons of air, and that air carries dust and",
    "         grit from the road. A speck too small to see will still",
    "         score a cylinder wall once it gets past the filter. Much",
    "         engine wear begins with dirt that came in with the air.",
    "           The ordinary paper air filter does a fair job while it",
    "         is new. As it loads up with dirt it chokes the flow of",
    "         air, and power and mileage fall off. Most owners replace",
    "         it only when a mechanic holds it up to the light.",
    "           An Oxbree lifetime air filter is built on a different",
    "         idea. It is never thrown away: when it is dirty, you clean",
    "         it, oil it and put it back to work.",
};
// The cleaning steps are given in working order, and the oil goes on last because that tacky film
// is what catches the dirt. At 12,500 miles a year, the stated interval of 25,000 to 50,000 miles
// comes to one cleaning every two to four years.
constexpr std::string_view air_filters_2[] = {
    "           The element is made of layers of cotton gauze held between",
    "         two screens of epoxy-coated wire mesh. A tacky filter oil on",
    "         the cotton catches the dirt, and the open weave of the gauze",
    "         lets more air through than a paper element does.",
    "         Because the dirt clings to the oiled fibers instead of",
    "         plugging the gaps between them, the filter keeps breathing",
    "         freely even when it looks dirty. A thick rubber rim seals it",
    "         tightly in its housing, so no dust slips around the edges.",
    "         Many owners notice more power and better mileage.",
    "",
    "           The filter needs cleaning only every 25,000 to 50,000",
    "         miles of normal driving. Spray on the cleaner from the",
    "         service kit, rinse the element from the inside out, let it",
    "         dry on its own, which takes a few hours, and oil it again.",
};
// Blanks inside the quotes belong to the text, including those at the end of the second line, so
// an edit that trims them changes what is stored.
constexpr std::string_view air_filters_3[] = {
    "           The filter is guaranteed for as long as you own the vehicle",
    "         and comes in sizes for most cars, light trucks, motorcycles and       ",
    "         small engines. It pays for itself with the paper filters you",
    "         never buy again. Ask your Oxbree dealer for the one that fits.",
};
// clang-format on

constexpr Page air_filters_pages[] = {{air_filters_1}, {air_filters_2}, {air_filters_3}};

}  // namespace

// The arrays can use a shorter name than the topic because they are seen only in this file.
const Topic lifetime_air_filters_topic{air_filters_pages};

}  // namespace qav::lubricants
