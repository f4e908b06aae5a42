#include "core/toolchain/wide.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qav {
namespace {

TEST(Wide, GivesUtf16ForEachCharacterAndReplacesWhatIsNotUtf8) {
    struct Case {
        std::string_view utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"C:\\QAV\\QAVCOLD.exe", u"C:\\QAV\\QAVCOLD.exe"},
        {"Zo\xC3\xAB \xE2\x82\xAC", u"Zo\u00EB \u20AC"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        // Beyond the first plane: a surrogate pair.
        {"\xF0\x9F\x93\x80", u"\U0001F4C0"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // A lone continuation byte, and leads that no character starts with.
        {"a\x80z", u"a\uFFFDz"},
        {"\xC0\xAF\xFF", u"\uFFFD\uFFFD\uFFFD"},
        // Cut short, at the end and before another character: one replacement for the part.
        {"a\xE2\x82", u"a\uFFFD"},
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},
        {"\xF0\x9F\x93\xC3\xAB", u"\uFFFD\u00EB"},
        // Overlong, a surrogate, past U+10FFFF: each byte on its own.
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wide<char16_t>(c.utf8), c.utf16) << testing::PrintToString(std::string(c.utf8));
    }
}

}  // namespace
}  // namespace qav
