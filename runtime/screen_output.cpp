/*
 * Puts the console's text on the screen model and turns the model into frames for the outputs
 * derived from it. Text calls change the model alone; the entry cursor and beeps are held here
 * until a present collects them.
 */
#include "runtime/screen_output.h"

#include <algorithm>

#include "core/toolchain/key_path.h"

namespace qav {

void ScreenOutput::print_line(std::string_view text) {
    screen_.print(text);
    screen_.end_line();
}

void ScreenOutput::print_inline(std::string_view text) {
    screen_.print(text);
}

void ScreenOutput::echo(std::string_view text) {
    for (char c : text) screen_.write_character(static_cast<std::uint8_t>(c));
}

void ScreenOutput::end_line() {
    screen_.end_line();
}

void ScreenOutput::beep() {
    ++pending_bells_;
}

QAV_KEY_PATH void ScreenOutput::show_cursor(int row, int column, CursorShape shape) {
    cursor_row_ = row;
    cursor_column_ = column;
    cursor_shape_ = shape;
}

void ScreenOutput::hide_cursor() {
    // Row and column stay as they were, but place_cursor now follows the print cursor.
    cursor_shape_ = CursorShape::Hidden;
}

Frame ScreenOutput::current_frame() const {
    // The cells copied in as the frame is made, not blanked first and then copied over.
    Frame frame{screen_.cells()};
    place_cursor(frame);
    return frame;
}

// Taking the changed rows uses them up, so the same frame must be passed each time. A result of
// binary 101 means rows 1 and 3 were copied; the cursor is set even when no row changed.
QAV_KEY_PATH std::uint32_t ScreenOutput::update_frame(Frame& frame) {
    const std::uint32_t rows = screen_.take_changed_rows();
    for (int row = 1; row <= screen_rows; ++row) {
        if ((rows >> (row - 1) & 1) == 0) continue;
        const auto at = static_cast<std::size_t>((row - 1) * screen_columns);
        copy_row(frame.cells.data() + at, screen_.cells().data() + at);
    }
    place_cursor(frame);
    return rows;
}

void ScreenOutput::place_cursor(Frame& frame) const {
    if (cursor_shape_ == CursorShape::Hidden) {
        frame.cursor_row = screen_.cursor_row();
        frame.cursor_column = screen_.cursor_column();
    } else {
        frame.cursor_row = cursor_row_;
        frame.cursor_column = cursor_column_;
    }
    frame.cursor = cursor_shape_;
}

// Both counts are used up here, so a bell is reported once.
QAV_KEY_PATH int ScreenOutput::take_bells() {
    const int bells = screen_.take_bells() + pending_bells_;
    pending_bells_ = 0;
    return bells;
}

}  // namespace qav
