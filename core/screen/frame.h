#pragma once

#include "core/screen/terminal.h"
#include "core/screen/text_screen.h"

namespace qav {

// What the console wants the terminal to show.
struct Frame {
    CellGrid cells{};
    int cursor_row = 1;
    int cursor_column = 1;
    CursorShape cursor = CursorShape::Hidden;
    // Rows 1-24 scrolled up by this many rows since the previous frame (a hint, not a promise:
    // the rows may have been written over since).
    int scrolled = 0;
};

}  // namespace qav
