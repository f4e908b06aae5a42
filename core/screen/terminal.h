#pragma once

namespace qav {

// What the terminal is known to be: its size in cells and the cursor shapes the console uses.
struct TerminalSize {
    int columns = 80;
    int rows = 25;
};

enum class CursorShape { Hidden, Underline, Block };

}  // namespace qav
