#include "core/std_compat.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The stand-in must read every text exactly as from_chars does: the same bits, the same stop,
// the same error. The texts near the edges of double are where a parse goes wrong.
TEST(FromCharsByStrtod, AgreesWithFromChars) {
#if !defined(__cpp_lib_to_chars)
    GTEST_SKIP() << "this standard library has no floating from_chars to compare with";
#else
    const char* texts[] = {
        "0.1",
        "-0.0",
        "0.5e",
        "1.e2",
        "-.5",
        ".e2",
        "",
        "-",
        "+1",
        " 1",
        "\t1",
        "-+1",
        "- 1",
        "0x1p3",
        "-0x1",
        "inf",
        "-infinity",
        "nan",
        "1e-310",
        "4.9e-324",
        "3e-324",
        "2e-324",
        "1e-400",
        "-1e-400",
        "1e400",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "9007199254740993",
        "0.9007199254740992500000000000000000000000000000000001e16",
        "0.1e100000",
        "12abc",
        "0.77777777777777777777777777777777777777777777777777777777777777777777777e-5",
        "1e+5x",
        "0.000000000000000000000000000000000000000000000000000000000000000000001e-250"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const char* end = text + std::strlen(text);
        double expected = -42, actual = -42;
        const auto want = std::from_chars(text, end, expected);
        const auto got = from_chars_by_strtod(text, end, actual);
        EXPECT_EQ(got.ec, want.ec);
        EXPECT_EQ(got.ptr - text, want.ptr - text);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual));
        } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected));
        }
    }
#endif
}

}  // namespace
}  // namespace qav
