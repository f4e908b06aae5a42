#include "sections/wordplay/topics.h"

namespace qav::wordplay {
namespace {

// clang-format off
constexpr std::string_view nothing_here_1[] = {
    "             There is nothing in this section of QAV's Papertrove",
    "                             in this issue.",
    "",
};
// clang-format on

constexpr Page nothing_here_pages[] = {{nothing_here_1}};

}  // namespace

// Every empty menu number of the section shows this same page.
const Topic nothing_here_topic{nothing_here_pages};

}  // namespace qav::wordplay
