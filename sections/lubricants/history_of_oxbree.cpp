/*
 * Supplies the two-page company history that the lubricants menu opens as item 12. The lines are
 * string views over literals, so the text lives for the whole run; each array becomes a Page, and
 * the pages are handed to one Topic in reading order. Only the Topic is visible outside, and the
 * menu reaches it by address.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view oxbree_history_1[] = {
    "   Oxbree began in 1967 in a rented machine shop in Pell Harbor, Minnesota.",
    " Walter Oxbree, a chemist who had spent ten years blending lubricants for",
    " aircraft turbines, was sure that synthetic base oils could do far more for",
    " cars and trucks than the petroleum oils of the day. His brother-in-law,",
    " Gus Lindqvist, ran logging trucks that had to start in forty-below weather.",
    "   The two men mixed their first batches in fifty-five-gallon drums and",
    " tried them in Gus's trucks through two hard northern winters.",
    "    The results were better than either of them had hoped. The trucks",
    " started on the coldest mornings, the oil stayed clean far longer, and the",
    " engines showed less wear when they were torn down. In 1971 the partners",
    " sold their first cases of synthetic motor oil to the truckers and farmers",
    " around Pell Harbor. They had no money for advertising, so they did what",
    " came naturally: customers who liked the oil told their neighbors, and",
    " before long many of them were buying it by the case to sell it themselves.",
    " Walter and Gus saw that a satisfied customer was the best salesman a",
    " company could have, and they built the business around such people. Oxbree",
    " products have been sold by independent dealers ever since.",
};
// Follows the first page because its "Today" closes a story that runs from 1967 to the early
// dealers. The margin is part of the strings: nine blanks here against one on the first page, with
// two more to open the paragraph.
constexpr std::string_view oxbree_history_2[] = {
    "           Today Oxbree makes a full line of synthetic oils, gear lubes,",
    "         greases, filters and treatments at its Pell Harbor plant. It still",
    "         sells them only through independent dealers in the United States",
    "         and Canada, most of whom began as satisfied customers.",
};
// clang-format on

constexpr Page oxbree_history_pages[] = {{oxbree_history_1}, {oxbree_history_2}};

}  // namespace

// Stands after the unnamed namespace closes; inside it, the name would be private to this file and
// the menu could not link to it.
const Topic history_of_oxbree_topic{oxbree_history_pages};

}  // namespace qav::lubricants
