#include "runtime/cell_output.h"

namespace qav {

void CellOutput::print_line(std::string_view text) {
    screen_.print(text);
    screen_.end_line();
}

void CellOutput::print_inline(std::string_view text) {
    screen_.print(text);
}

void CellOutput::echo(std::string_view text) {
    for (char c : text) screen_.write_character(static_cast<std::uint8_t>(c));
}

void CellOutput::end_line() {
    screen_.end_line();
}

void CellOutput::beep() {
    ++pending_bells_;
}

void CellOutput::show_cursor(int row, int column, CursorShape shape) {
    cursor_row_ = row;
    cursor_column_ = column;
    cursor_shape_ = shape;
}

void CellOutput::hide_cursor() {
    cursor_shape_ = CursorShape::Hidden;
}

Frame CellOutput::current_frame() const {
    Frame frame;
    frame.cells = screen_.cells();
    if (cursor_shape_ == CursorShape::Hidden) {
        frame.cursor_row = screen_.cursor_row();
        frame.cursor_column = screen_.cursor_column();
    } else {
        frame.cursor_row = cursor_row_;
        frame.cursor_column = cursor_column_;
    }
    frame.cursor = cursor_shape_;
    return frame;
}

void CellOutput::present() {
    const int bells = screen_.take_bells() + pending_bells_;
    pending_bells_ = 0;
    screen_.take_scrolls();  // a host of cells redraws changed rows; scrolls are no cheaper
    const Frame frame = current_frame();
    if (!host_.screen_fits()) {
        // The host shows its notice; once the screen fits, every row is drawn again.
        diff_.invalidate();
        if (bells > 0) {
            CellUpdate update{&frame.cells,        {},           frame.cursor_row,
                              frame.cursor_column, frame.cursor, bells};
            host_.draw_cells(update);
        }
        return;
    }
    if (const auto update = diff_.next(frame, bells)) host_.draw_cells(*update);
}

void CellOutput::repaint() {
    diff_.invalidate();
}

bool CellOutput::screen_hidden() const {
    return !host_.screen_fits();
}

void CellOutput::release() {
    cursor_shape_ = CursorShape::Hidden;
    present();
}

}  // namespace qav
