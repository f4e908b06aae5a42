/*
 * Holds the one-page joke about irregular past tenses and makes it the topic that the word-play
 * menu attaches to number 2.
 */
#include "sections/wordplay/topics.h"

namespace qav::wordplay {
namespace {

// clang-format off
constexpr std::string_view past_tenses_1[] = {
    "                             Past Tenses",
    "",
    "         Why is it that we drink and drank, but we think and thought?",
    "         It makes you think.",
    "         Who would have thunk?",
};
// clang-format on

constexpr Page past_tenses_pages[] = {{past_tenses_1}};

}  // namespace

const Topic past_tenses_topic{past_tenses_pages};

}  // namespace qav::wordplay
