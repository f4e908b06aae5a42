/*
 * Checks the code page 437 tables in both directions: code to Unicode glyph, code to UTF-8 bytes,
 * and Unicode back to code. Hand-picked codes pin down known glyphs, and loops over the codes then
 * tie the tables to each other. The UTF-8 table is read back by a small decoder written here, so
 * that an error in the code under test cannot hide itself.
 */
#include "core/screen/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qav {
namespace {

TEST(Cp437, GlyphsOfKeyCodes) {
    struct Case {
        int code;
        char32_t glyph;
    };
    const Case cases[] = {
        {0, U' '},   {1, U'☺'},   {2, U'☻'},   {3, U'♥'},   {7, U'•'},   {13, U'♪'},
        {21, U'§'},  {24, U'↑'},  {27, U'←'},  {31, U'▼'},  {32, U' '},  {65, U'A'},
        {126, U'~'}, {127, U'⌂'}, {128, U'Ç'}, {130, U'é'}, {155, U'¢'}, {158, U'₧'},
        {176, U'░'}, {179, U'│'}, {196, U'─'}, {197, U'┼'}, {201, U'╔'}, {206, U'╬'},
        {219, U'█'}, {223, U'▀'}, {224, U'α'}, {225, U'ß'}, {227, U'π'}, {230, U'µ'},
        {236, U'∞'}, {248, U'°'}, {249, U'∙'}, {250, U'·'}, {254, U'■'}, {255, U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(c.code)), c.glyph)
            << "code " << c.code;
    }
}

TEST(Cp437, Utf8BytesOfKeyCodes) {
    struct Case {
        int code;
        std::string_view bytes;
    };
    const Case cases[] = {
        {0, " "},          {65, "A"},         {1, "\xE2\x98\xBA"},   {127, "\xE2\x8C\x82"},
        {130, "\xC3\xA9"}, {159, "\xC6\x92"}, {196, "\xE2\x94\x80"}, {255, "\xC2\xA0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_utf8(static_cast<std::uint8_t>(c.code)), c.bytes) << "code " << c.code;
    }
}

// Decodes one well-formed UTF-8 character, independently of the table under test.
std::optional<char32_t> decode_one(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(s[0]);
    // The lead byte gives the length. A continuation byte, 0x80 to 0xBF, cannot start a character
    // and yields 0, which the next line refuses.
    const std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || len != s.size()) return std::nullopt;
    // The shift leaves the payload bits of the lead byte: for three bytes the mask is 0x0F. E2 98
    // BA starts as 2, becomes 0x98 with the second byte and 0x263A with the third.
    char32_t v = len == 1 ? b0 : b0 & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        v = (v << 6) | (b & 0x3F);
    }
    return v;
}

TEST(Cp437, Utf8TableSpellsEveryGlyph) {
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // A failed decode is an empty optional, which equals no glyph, so malformed bytes fail
        // here too.
        EXPECT_EQ(decode_one(cp437_utf8(c)), cp437_to_unicode(c)) << "code " << code;
    }
}

TEST(Cp437, EveryCodeButZeroRoundTrips) {
    for (int code = 1; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // Getting the same code back also proves that no two codes from 1 to 255 share a glyph.
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(c)), c) << "code " << code;
    }
    // Code 0 shows as a blank; a typed blank is the space.
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(0)), 32);
}

TEST(Cp437, ReverseLookupOfOtherCharacters) {
    struct Case {
        char32_t cp;
        std::optional<std::uint8_t> code;
    };
    // Control characters have no code, even where the same number has a glyph: code 27 shows an
    // arrow, yet U+001B finds nothing.
    const Case cases[] = {
        {0x0000, std::nullopt},  {0x0009, std::nullopt},   {0x001B, std::nullopt},
        {0x007F, std::nullopt},  {0x0080, std::nullopt},   {0x009B, std::nullopt},
        {U'€', std::nullopt},    {U'ø', std::nullopt},     {0xFFFD, std::nullopt},
        {0x1F600, std::nullopt}, {0x110000, std::nullopt}, {0xFFFFFFFF, std::nullopt},
        {0x03B2, 225},  // Greek beta for sharp s
        {0x03BC, 230},  // Greek mu for the micro sign
        {0x2126, 234},  // ohm sign for omega
        {0x2211, 228},  // n-ary sum for sigma
        {0x2208, 238},  // element of for epsilon
    };
    for (const Case& c : cases) {
        // The cast is needed because C++20 streams do not print a char32_t.
        EXPECT_EQ(unicode_to_cp437(c.cp), c.code) << "U+" << std::hex << std::uint32_t{c.cp};
    }
}

}  // namespace
}  // namespace qav
