#pragma once

#include <cstdint>
#include <string_view>

#include "core/frame_writer.h"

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

}  // namespace qav::testing
