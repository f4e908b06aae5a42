/*
 * Checks that CallSite::current() as a default argument is evaluated where the function is called,
 * so it reports the caller's line and file, not the declaration's.
 */
#include "core/toolchain/std_compat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qav {
namespace {

std::uint_least32_t line_of_caller(CallSite where = CallSite::current()) {
    return where.line();
}

TEST(CallSite, NamesTheLineAndFileOfTheCall) {
    const std::uint_least32_t line = __LINE__ + 1;
    EXPECT_EQ(line_of_caller(), line);
    const std::string file = CallSite::current().file_name();
    EXPECT_EQ(file.substr(file.find_last_of('/') + 1), "std_compat_test.cpp");
}

}  // namespace
}  // namespace qav
