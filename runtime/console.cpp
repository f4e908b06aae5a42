#include "runtime/console.h"

#include <algorithm>
#include <memory>

#include "core/clock.h"
#include "dos/error_code.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"

namespace qav {

namespace {

std::unique_ptr<Console> installed;

// How long a lone ESC waits for the rest of a terminal sequence before it counts as Esc.
constexpr int escape_delay_ms = 30;

}  // namespace

Console& console() {
    return *installed;
}

void install_console(Host& host) {
    installed = std::make_unique<Console>(host);
}

Console::Console(Host& host)
    : host_(host),
      input_terminal_(host.input_is_terminal()),
      output_terminal_(host.output_is_terminal()),
      writer_(host.truecolor()) {}

void Console::print(std::string_view text, bool end_line_after) {
    if (output_terminal_) {
        screen_.print(text);
        if (end_line_after) screen_.end_line();
        return;
    }
    // On a transcript the fit rule counts the columns written on the current output line, and
    // nothing breaks at column 80.
    const auto length = static_cast<int>(text.size());
    if (length > 81 - transcript_column_ && transcript_column_ > 1) end_line();
    for (char c : text) {
        transcript_ += c;
        if (c == '\r' || c == '\n') {
            transcript_column_ = 1;
        } else {
            ++transcript_column_;
        }
    }
    if (end_line_after) {
        end_line();
    } else {
        flush_long_transcript();
    }
}

void Console::echo(std::string_view text) {
    if (output_terminal_) {
        for (char c : text) screen_.write_character(static_cast<std::uint8_t>(c));
        return;
    }
    transcript_ += text;
    transcript_column_ += static_cast<int>(text.size());
    flush_long_transcript();
}

void Console::flush_long_transcript() {
    // A transcript is not a frame: when answers keep coming without a wait, it must not pile up.
    constexpr std::size_t transcript_chunk = 4096;
    if (transcript_.size() >= transcript_chunk) {
        host_.write_output(transcript_);
        transcript_.clear();
    }
}

void Console::end_line() {
    if (output_terminal_) {
        screen_.end_line();
        return;
    }
    transcript_ += "\r\n";
    transcript_column_ = 1;
    flush_long_transcript();
}

void Console::beep() {
    if (output_terminal_) {
        ++pending_bells_;
    } else {
        transcript_ += '\a';
    }
}

bool Console::pull_input() {
    if (!input_terminal_ || terminal_gone_) return false;
    std::string bytes;
    // One byte at a time: what the program has not used yet stays in the terminal for a
    // program started in our place.
    const ReadStatus status = host_.read_input(bytes, 1);
    // A terminal that reads as ended has hung up: no key can come any more.
    if (status == ReadStatus::EndOfInput) terminal_gone_ = true;
    if (status != ReadStatus::Data) return false;
    decoder_.feed(bytes);
    return true;
}

Console::KeyStatus Console::next_key(Key& key) {
    if (!input_terminal_) {
        std::string byte;
        switch (host_.read_input(byte, 1)) {
            case ReadStatus::EndOfInput:
                return KeyStatus::EndOfInput;
            case ReadStatus::Nothing:
                return KeyStatus::None;
            case ReadStatus::Data: {
                const auto code = static_cast<std::uint8_t>(byte[0]);
                last_input_cr_ = code == '\r';
                if (code == dropped_input_byte) return KeyStatus::None;
                key = Key::character(code);
                return KeyStatus::Key;
            }
        }
    }
    for (;;) {
        const std::optional<Key> decoded = decoder_.next_key();
        if (!decoded) {
            if (pull_input()) continue;
            return terminal_gone_ ? KeyStatus::EndOfInput : KeyStatus::None;
        }
        if (poll_key_accepts(*decoded)) {
            key = *decoded;
            return KeyStatus::Key;
        }
    }
}

void Console::idle() {
    present();
    if (input_terminal_ && decoder_.has_partial()) {
        // A repaint request cuts the delay short: the rest of the sequence gets another one.
        if (host_.wait_for_input(escape_delay_ms)) {
            writer_.invalidate();
            return;
        }
        if (!pull_input()) decoder_.flush_partial();
        return;
    }
    if (host_.wait_for_input(-1)) writer_.invalidate();
}

void Console::discard_typed_keys() {
    if (!input_terminal_) return;
    while (pull_input()) {
    }
    decoder_.flush_partial();
    while (decoder_.next_key()) {
    }
}

void Console::show_cursor(int row, int column, CursorShape shape) {
    cursor_row_ = row;
    cursor_column_ = column;
    cursor_shape_ = shape;
}

void Console::hide_cursor() {
    cursor_shape_ = CursorShape::Hidden;
}

Frame Console::current_frame() const {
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

void Console::present() {
    if (!output_terminal_) {
        if (!transcript_.empty()) host_.write_output(transcript_);
        transcript_.clear();
        return;
    }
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

void Console::prepare_signal_ending(const Frame& shown, TerminalSize size) {
    // What release() would write from here: the label row blanked, the cursor where it stands.
    Frame last = shown;
    if (screen_.key_labels_on()) {
        std::fill(last.cells.end() - screen_columns, last.cells.end(),
                  Cell{' ', screen_.attribute()});
    }
    last.cursor = CursorShape::Hidden;
    host_.prepare_signal_ending(writer_.signal_ending(last, size));
}

void Console::release() {
    if (released_) return;
    released_ = true;
    screen_.remove_key_labels();
    cursor_shape_ = CursorShape::Hidden;
    present();
    if (output_terminal_) host_.write_output(writer_.release(current_frame()));
    host_.restore_terminal();
}

// The operations

void print_line(std::string_view text) {
    console().print(text, true);
}

void print_inline(std::string_view text) {
    console().print(text, false);
}

void clear_screen() {
    console().screen().clear();
}

void set_colour(std::int16_t foreground, std::int16_t background, std::source_location where) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        fatal_error(ErrorCode::IllegalFunctionCall, where);
    int attribute = (foreground & 15) + 16 * (background & 7);
    if (foreground >= 16) attribute += 128;
    console().screen().set_attribute(static_cast<std::uint8_t>(attribute));
}

void toggle_key_labels() {
    console().screen().toggle_key_labels();
}

Key poll_key() {
    Key key;
    if (console().next_key(key) == Console::KeyStatus::EndOfInput) end_program();
    return key;
}

void idle_until_input() {
    console().idle();
}

Key wait_key() {
    for (;;) {
        const Key key = poll_key();
        if (!key.empty()) return key;
        idle_until_input();
    }
}

std::string clock_time() {
    return format_clock_time(console().host().local_time());
}

std::string clock_date() {
    return format_clock_date(console().host().local_time());
}

}  // namespace qav
