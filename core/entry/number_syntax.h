#pragma once

#include <cstdint>
#include <string_view>

namespace qav {

// Why an entry line was not taken as a number. Overflow and TypeMismatch are shown as their
// message before "Redo from start"; RedoFromStart is shown alone.
enum class Refusal { None, Overflow, TypeMismatch, RedoFromStart };

struct NumberResult {
    int16_t value = 0;  // 0 whenever refusal is not None
    Refusal refusal = Refusal::None;
};

// Reads a whole entry line as one 16-bit signed number: decimal with point and exponent,
// or "&H" / "&O" / "&" base numbers, with an optional type mark (%, &, !, #).
NumberResult parse_number(std::string_view line);

}  // namespace qav
