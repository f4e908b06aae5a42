/*
 * Supplies the one-page article for people unsure about becoming a dealer, opened by item 5 of the
 * lubricants menu. The two empty strings split it into three parts: what a dealer does not need,
 * the conclusion drawn from that, and who the customers are.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view not_in_oil_business_1[] = {
    "                   People often tell us, 'I could never sell",
    "                 oil. I don't know a thing about the oil",
    "                 business.' You don't need to. An Oxbree dealer",
    "                 runs no refinery, no tank farm and no service",
    "                 station, and needs no warehouse either.",
    "                   What a dealer does is tell people about a",
    "                 product that cuts their costs. Orders ship from",
    "                 the company's warehouses straight to the dealer",
    "                 or the customer.",
    "",
    "                   So you are not in the oil business. You are",
    "                 in the business of saving people money.",
    "",
    "                   Your customers are people you already know:",
    "                 neighbors, the mechanic down the road, the",
    "                 farmer with three tractors. Each of them buys",
    "                 oil now; the only question is from whom.",
};
// clang-format on

constexpr Page not_in_oil_business_pages[] = {{not_in_oil_business_1}};

}  // namespace

// Only this object's address goes into the menu, so the text above can be rewritten freely as long
// as the name stays.
const Topic not_in_oil_business_topic{not_in_oil_business_pages};

}  // namespace qav::lubricants
