#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qav {

// The glyph that the PC display shows for a character code. The control codes 1 to 31 and
// 127 are their pictures (smileys, card suits, arrows, the house), not controls. Code 0 is
// shown blank on the PC, so it maps to U+0020: a one-column blank on every terminal. It is
// the only code that does not come back from unicode_to_cp437 (U+0020 gives 32).
char32_t cp437_to_unicode(std::uint8_t code);

// The same glyph as UTF-8 bytes, ready to be written to the terminal.
std::string_view cp437_utf8(std::uint8_t code);

// The code of a typed character, or nothing when the character set has no such glyph.
// ASCII 32 to 126 map to themselves; the C0 controls and DEL map to nothing, because the
// codes 0 to 31 and 127 stand for pictures here. A few look-alikes that keyboards produce
// (Greek small beta and mu, the ohm sign, n-ary sum, empty set, element of) are accepted for
// the letter the code page shows in their place.
std::optional<std::uint8_t> unicode_to_cp437(char32_t cp);

}  // namespace qav
