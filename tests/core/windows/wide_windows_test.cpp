// The core's UTF-16 conversion against Windows' own, under wine in the tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "core/toolchain/wide.h"

namespace qav {
namespace {

std::wstring windows_wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// Wine counts the replacements for an overlong form, a surrogate or a value past U+10FFFF
// otherwise than Unicode's practice (one for a lead and the next byte), so those are held to
// that practice in the portable suite only; the other ill-formed sequences agree.
TEST(Wide, AgreesWithWindows) {
    const std::string_view cases[] = {
        "",
        "C:\\QAV\\QAVCOLD.exe",
        "Zo\xC3\xAB \xE2\x82\xAC \xEF\xBF\xBF",
        "\xF0\x9F\x93\x80 \xF4\x8F\xBF\xBF",
        "a\x80z",
        "\xC0\xAF\xFF",
        "a\xE2\x82",
        "\xE2\x82"
        "A",
        "\xF0\x9F\x93\xC3\xAB",
    };
    for (std::string_view utf8 : cases) {
        EXPECT_EQ(wide(utf8), windows_wide(utf8)) << testing::PrintToString(std::string(utf8));
    }
}

}  // namespace
}  // namespace qav
