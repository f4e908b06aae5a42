#include "runtime/terminal_output.h"

#include <algorithm>

namespace qav {

TerminalOutput::TerminalOutput(Host& host, TextScreen& screen)
    : host_(host), screen_(screen), writer_(host.abilities().screen) {
    // Until the first frame, a signal's ending is what gives this terminal back.
    host_.prepare_signal_ending(writer_.reset());
}

void TerminalOutput::print_line(std::string_view text) {
    screen_.print(text);
    screen_.end_line();
}

void TerminalOutput::print_inline(std::string_view text) {
    screen_.print(text);
}

void TerminalOutput::echo(std::string_view text) {
    for (char c : text) screen_.write_character(static_cast<std::uint8_t>(c));
}

void TerminalOutput::end_line() {
    screen_.end_line();
}

void TerminalOutput::beep() {
    ++pending_bells_;
}

void TerminalOutput::show_cursor(int row, int column, CursorShape shape) {
    cursor_row_ = row;
    cursor_column_ = column;
    cursor_shape_ = shape;
}

void TerminalOutput::hide_cursor() {
    cursor_shape_ = CursorShape::Hidden;
}

Frame TerminalOutput::current_frame() const {
    // The cells copied in as the frame is made, not blanked first and then copied over.
    Frame frame{screen_.cells()};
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

void TerminalOutput::present() {
    const int bells = screen_.take_bells() + pending_bells_;
    pending_bells_ = 0;
    Frame frame = current_frame();
    frame.scrolled = screen_.take_scrolls();
    const TerminalSize size = host_.terminal_size();
    const std::string bytes = writer_.render(frame, size, bells);
    if (bytes.empty()) return;  // the terminal shows what it showed, and ends as it would have
    // Ready before the frame goes out, so that a signal arriving at any moment finds it.
    prepare_signal_ending(frame, size);
    host_.write_output(bytes);
}

void TerminalOutput::prepare_signal_ending(const Frame& shown, TerminalSize size) {
    // What release() would write from here: the label row blanked, the cursor where it stands.
    Frame last = shown;
    if (screen_.key_labels_on()) {
        std::fill(last.cells.end() - screen_columns, last.cells.end(),
                  Cell{' ', screen_.attribute()});
    }
    last.cursor = CursorShape::Hidden;
    host_.prepare_signal_ending(writer_.signal_ending(last, size));
}

void TerminalOutput::repaint() {
    writer_.invalidate();
}

bool TerminalOutput::screen_hidden() const {
    return writer_.notice_shown() || !FrameWriter::fits(host_.terminal_size());
}

void TerminalOutput::release() {
    cursor_shape_ = CursorShape::Hidden;
    present();
    host_.write_output(writer_.release(current_frame()));
}

}  // namespace qav
