#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/terminal/frame_writer.h"

namespace qav::testing {

// A frame of blanks in one attribute, and text written into it as the model would hold it.
inline Frame blank_frame(std::uint8_t attribute) {
    Frame f;
    f.cells.fill(Cell{' ', attribute});
    return f;
}

inline void put_text(Frame& f, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i)
        f.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1) + i] =
            Cell{static_cast<std::uint8_t>(text[i]), attribute};
}

// Rows 1-24 moved up by k rows as the model scrolls its viewport; row 25 stays, the rows that
// come in are blanks in `fill`.
inline void scroll_viewport(Frame& f, int k, std::uint8_t fill) {
    std::copy(f.cells.begin() + k * 80, f.cells.begin() + 24 * 80, f.cells.begin());
    std::fill(f.cells.begin() + (24 - k) * 80, f.cells.begin() + 24 * 80, Cell{' ', fill});
    f.scrolled = k;
}

}  // namespace qav::testing
