#pragma once

#include <string>

namespace qav {

// The ECMA-48 control sequences the frame writer builds, in their shortest forms.

inline std::string csi(int n, char final) {
    return "\x1b[" + std::to_string(n) + final;
}

// With the count left out where it is one, the sequence's default.
inline std::string csi_counted(int n, char final) {
    return n == 1 ? std::string("\x1b[") + final : csi(n, final);
}

inline std::string cursor_position(int row, int column) {
    if (row == 1 && column == 1) return "\x1b[H";
    if (column == 1) return csi(row, 'H');
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace qav
