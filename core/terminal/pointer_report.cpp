#include "core/terminal/pointer_report.h"

#include <array>

namespace qav {

namespace {

// Button code bits: 4 Shift, 8 Alt, 16 Ctrl; 32 a move; 64 and 128 the wheel and the buttons
// past the third.
constexpr int modifier_bits = 4 | 8 | 16;
constexpr int motion_bit = 32;
constexpr int wheel_bits = 64 | 128;

}  // namespace

std::optional<PointerReport> read_sgr_pointer_report(std::string_view parameters,
                                                     unsigned char final_byte) {
    if (!is_sgr_pointer_report(parameters, final_byte)) return std::nullopt;
    parameters.remove_prefix(1);
    std::array<int, 3> fields{};
    std::size_t count = 0;
    bool digits = false;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            if (count == fields.size()) return std::nullopt;
            // Far beyond any terminal's size; a longer number only stays large.
            if (fields[count] < 100000) fields[count] = fields[count] * 10 + (c - '0');
            digits = true;
        } else if (c == ';' && digits && count + 1 < fields.size()) {
            ++count;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || count + 1 != fields.size()) return std::nullopt;
    const int code = fields[0];
    if ((code & (motion_bit | wheel_bits)) != 0 || (code & 3) == 3) return std::nullopt;
    if (fields[1] < 1 || fields[2] < 1) return std::nullopt;
    PointerReport r;
    r.press = final_byte == 'M';
    r.button = code & 3;
    r.modified = (code & modifier_bits) != 0;
    r.column = fields[1];
    r.row = fields[2];
    return r;
}

}  // namespace qav
