/*
 * Holds two pages of children's sayings as compile-time text and gathers them, in reading order,
 * into the topic that the word-play menu attaches to number 27.
 */
#include "sections/wordplay/topics.h"

namespace qav::wordplay {
namespace {

// clang-format off
constexpr std::string_view kids_ideas_1[] = {
    "                         Kid's Ideas",
    "",
    "  After a long look at the full moon, four-year-old Kate asked her dad,",
    "  'Who unplugs it every morning?'",
};
constexpr std::string_view kids_ideas_2[] = {
    "         Riding past a dairy farm, my four-year-old nephew Danny",
    "         wanted to know where chocolate milk came from. His big sister",
    "         Sue, who is six and knows everything, said at once, 'From",
    "         the brown cows, you know.'",
    "         'And the strawberry kind,' she added, 'comes from pink ones.'",
};
// clang-format on

constexpr Page kids_ideas_pages[] = {{kids_ideas_1}, {kids_ideas_2}};

}  // namespace

// A const at namespace scope is private to its file by default; the extern declaration in
// topics.h, seen first, lets the menu link to it.
const Topic kids_ideas_topic{kids_ideas_pages};

}  // namespace qav::wordplay
