#include "core/screen/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "core/toolchain/key_path.h"

namespace qav {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> glyphs = {
    // 0x00: blank, smileys, card suits, bullets, gender signs, notes, sun
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10: triangles, arrows, pilcrow, section sign
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20 to 0x7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80: accented letters, currency signs
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: shades, box drawing, blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: Greek letters, mathematical signs, no-break space
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

using Entry = std::pair<char32_t, std::uint8_t>;

// Characters that other keyboards and fonts use for the glyph a code shows.
constexpr std::array<Entry, 7> look_alikes = {{
    {0x03B2, 0xE1},  // Greek small beta for sharp s
    {0x2211, 0xE4},  // n-ary sum for capital sigma
    {0x03BC, 0xE6},  // Greek small mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for capital omega
    {0x2205, 0xED},  // empty set for small phi
    {0x03D5, 0xED},  // phi symbol for small phi
    {0x2208, 0xEE},  // element of for small epsilon
}};

// Every glyph outside ASCII, with the look-alikes, sorted by code point for binary search.
constexpr std::size_t non_ascii_count = [] {
    std::size_t n = 0;
    for (char32_t g : glyphs) n += g >= 0x80 ? 1 : 0;
    return n;
}();

constexpr auto reverse_table = [] {
    std::array<Entry, non_ascii_count + look_alikes.size()> table{};
    std::size_t n = 0;
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        if (glyphs[code] >= 0x80) table[n++] = {glyphs[code], static_cast<std::uint8_t>(code)};
    }
    for (const Entry& e : look_alikes) table[n++] = e;
    std::sort(table.begin(), table.end());
    return table;
}();

static_assert(std::adjacent_find(reverse_table.begin(), reverse_table.end(),
                                 [](const Entry& a, const Entry& b) {
                                     return a.first == b.first;
                                 }) == reverse_table.end(),
              "a character must name one code");

struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
};

constexpr Utf8Table utf8_table = [] {
    Utf8Table t;
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        const char32_t g = glyphs[code];
        auto& out = t.bytes[code];
        auto byte = [](char32_t v) { return static_cast<char>(static_cast<unsigned char>(v)); };
        if (g < 0x80) {
            out[0] = byte(g);
            t.length[code] = 1;
        } else if (g < 0x800) {
            out[0] = byte(0xC0 | (g >> 6));
            out[1] = byte(0x80 | (g & 0x3F));
            t.length[code] = 2;
        } else {
            // Every glyph lies in the Basic Multilingual Plane.
            out[0] = byte(0xE0 | (g >> 12));
            out[1] = byte(0x80 | ((g >> 6) & 0x3F));
            out[2] = byte(0x80 | (g & 0x3F));
            t.length[code] = 3;
        }
    }
    return t;
}();

static_assert(std::all_of(glyphs.begin(), glyphs.end(), [](char32_t g) { return g < 0x10000; }));

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code) {
    return glyphs[code];
}

QAV_KEY_PATH std::string_view cp437_utf8(std::uint8_t code) {
    return {utf8_table.bytes[code].data(), utf8_table.length[code]};
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t cp) {
    if (cp < 0x80) {
        if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
        return std::nullopt;
    }
    const auto it = std::lower_bound(reverse_table.begin(), reverse_table.end(), cp,
                                     [](const Entry& e, char32_t v) { return e.first < v; });
    if (it == reverse_table.end() || it->first != cp) return std::nullopt;
    return it->second;
}

}  // namespace qav
