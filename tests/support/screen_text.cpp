/*
 * Reads a row's cells from column 1 on into a string, one byte per cell.
 */
#include "tests/support/screen_text.h"

namespace qav::testing {

std::string row_text(const TextScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= screen_columns; ++column)
        text += static_cast<char>(screen.cell(row, column).character);
    return text;
}

std::string row_trimmed(const TextScreen& screen, int row) {
    std::string text = row_text(screen, row);
    // On an all-blank row npos + 1 wraps to 0, so everything goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace qav::testing
