#pragma once

#include <optional>
#include <string_view>

namespace qav {

// A pointer report of the SGR kind (CSI < b ; x ; y M, or m for a release), which a terminal
// sends once it is asked for modes 1000 and 1006: a button's press or release at a cell.
struct PointerReport {
    bool press = true;
    // 0 the primary button, 1 the middle one, 2 the other; the wheel and moves are never
    // reported as a button here.
    int button = 0;
    bool modified = false;  // Shift, Alt or Ctrl was held
    int column = 0;         // 1-based, as the terminal counts its cells
    int row = 0;
};

// Whether a CSI sequence with these parameter bytes (everything between CSI and the final
// byte) is an SGR pointer report, whatever it says: such a report is never a key.
constexpr bool is_sgr_pointer_report(std::string_view parameters, unsigned char final_byte) {
    return (final_byte == 'M' || final_byte == 'm') && parameters.starts_with('<');
}

// The press or release a report tells of; nothing for a report of the wheel, of a move, or
// one that is malformed.
std::optional<PointerReport> read_sgr_pointer_report(std::string_view parameters,
                                                     unsigned char final_byte);

}  // namespace qav
