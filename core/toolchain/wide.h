#pragma once

// UTF-8 to UTF-16, for the Windows calls that take names as UTF-16 (the `W` functions): the
// program's strings are UTF-8, and the standard's converter for this (std::wstring_convert
// with std::codecvt_utf8_utf16) was deprecated in C++17 with nothing in its place. Both
// Windows floors, the host and the DOS rules, use this one; it is pure so that it is tested
// on every build, and held against Windows' own MultiByteToWideChar under wine.
//
// What it is given is UTF-8 already: the names come from the system as UTF-16 and go back to
// it, or are the program's own constants. Should a sequence be ill-formed all the same, it
// becomes U+FFFD, one for each maximal part of a sequence that could have begun a character
// (Unicode's recommended practice, the browsers' too), so that the name still reaches the
// system, visibly damaged, instead of cut short.

#include <cstddef>
#include <string>
#include <string_view>

namespace qav {

// `Unit` is any 16-bit character type: wchar_t on Windows, char16_t where tests hold it.
template <typename Unit = wchar_t>
std::basic_string<Unit> wide(std::string_view utf8) {
    static_assert(sizeof(Unit) == 2, "UTF-16 needs a 16-bit code unit");
    constexpr char32_t replacement = 0xFFFD;
    std::basic_string<Unit> text;
    text.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i++]);
        if (lead < 0x80) {
            text += static_cast<Unit>(lead);
            continue;
        }
        int left = 0;
        char32_t c = 0;
        // The range of the first continuation byte is narrower after some leads: that is
        // what rules out overlong forms, surrogates and values past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            left = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            left = 2;
            c = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            left = 3;
            c = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            text += static_cast<Unit>(replacement);
            continue;
        }
        for (; left > 0 && i < utf8.size(); --left, ++i) {
            const auto next = static_cast<unsigned char>(utf8[i]);
            if (next < low || next > high) break;
            c = (c << 6) | (next & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (left > 0) {
            // The byte that broke the sequence is read again as a start of its own.
            text += static_cast<Unit>(replacement);
        } else if (c >= 0x10000) {
            c -= 0x10000;
            text += static_cast<Unit>(0xD800 + (c >> 10));
            text += static_cast<Unit>(0xDC00 + (c & 0x3FF));
        } else {
            text += static_cast<Unit>(c);
        }
    }
    return text;
}

}  // namespace qav
