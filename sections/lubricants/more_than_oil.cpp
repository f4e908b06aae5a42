/*
 * Supplies the one-page article on the wider product line, opened by item 4 of the lubricants
 * menu.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view more_than_oil_1[] = {
    "                   Oxbree began with motor oil, but a car, truck or",
    "                 tractor needs much more than oil to keep running.",
    "                 The Oxbree line now takes in synthetic automatic",
    "                 transmission fluid, gear lube for differentials and",
    "                 manual gearboxes, power steering fluid, greases, a",
    "                 fuel conditioner that keeps carburetors and",
    "                 injectors clean, and long-life oil and air filters.",
    "                   Every product is made to the same standard as the",
    "                 oil, and every one gives a dealer one more reason",
    "                 to call on a customer.",
};
// clang-format on

constexpr Page more_than_oil_pages[] = {{more_than_oil_1}};

}  // namespace

// The page list is an array even with a single entry, so the article can grow by adding a lines
// array and naming it in the list, with no change here or in the menu.
const Topic more_than_oil_topic{more_than_oil_pages};

}  // namespace qav::lubricants
