#include "runtime/number_entry.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/entry/entry_line.h"
#include "core/entry/number_syntax.h"
#include "core/toolchain/key_path.h"
#include "runtime/console.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"

namespace qav {

namespace {

constexpr std::size_t batch_limit = 16;

// Where the entry text stands on the screen: text position 0 at the origin, wrapping at
// column 80 and scrolling the viewport when the text passes its bottom row.
class LineOnScreen {
  public:
    explicit LineOnScreen(TextScreen& screen) : screen_(screen) {
        if (screen.cursor_column() > screen_columns) screen.end_line();
        row_ = screen.cursor_row();
        column_ = screen.cursor_column();
    }

    // Row and column of a text position; scrolls first when it lies below the viewport.
    std::pair<int, int> place(std::size_t position) {
        const int offset = column_ - 1 + static_cast<int>(position);
        int row = row_ + offset / screen_columns;
        while (row > viewport_rows) {
            screen_.scroll_viewport();
            --row_;
            --row;
        }
        return {row, offset % screen_columns + 1};
    }

    void redraw(const EntryLine& line, std::size_t from, std::size_t old_length) {
        const std::size_t end = std::max(line.text().size(), old_length);
        for (std::size_t p = from; p < end; ++p) {
            const auto [row, column] = place(p);
            if (row < 1) continue;  // scrolled off the top
            const auto c = p < line.text().size() ? static_cast<std::uint8_t>(line.text()[p])
                                                  : std::uint8_t{' '};
            screen_.put(row, column, c);
        }
    }

  private:
    TextScreen& screen_;
    int row_;
    int column_;
};

enum class Edit { Continue, Enter, Break };

// Applies one change to the line and the screen.
QAV_KEY_PATH Edit apply(const EntryLine::Effect& effect, const EntryLine& line,
                        LineOnScreen& view) {
    Console& c = console();
    if (effect.beep) c.beep();
    if (effect.toggle_labels) toggle_key_labels();
    if (effect.first_changed != EntryLine::npos && !c.output_redirected())
        view.redraw(line, effect.first_changed, effect.old_length);
    switch (effect.outcome) {
        case EntryLine::Outcome::Enter:
            return Edit::Enter;
        case EntryLine::Outcome::Break:
            return Edit::Break;
        case EntryLine::Outcome::Continue:
            break;
    }
    return Edit::Continue;
}

// The editing is over: the cursor goes where it stood in the line, and a transcript gets the
// line as it was typed.
void leave_line(const EntryLine& line, LineOnScreen& view) {
    Console& c = console();
    c.hide_cursor();
    const auto [row, column] = view.place(line.cursor());
    if (c.output_redirected()) {
        c.echo(line.text());
    } else {
        c.screen().set_cursor(row, column);
    }
}

[[noreturn]] void input_past_end(const EntryLine& line, LineOnScreen& view) {
    leave_line(line, view);
    fatal_error(ErrorCode::InputPastEndOfFile);
}

// Edits one line until Enter; the cursor is left where it stood on the screen.
QAV_KEY_PATH EntryLine edit_line() {
    Console& c = console();
    EntryLine line;
    LineOnScreen view(c.screen());
    std::optional<Key> held;
    bool none_waiting = false;  // the batch below has just found no more keys
    for (;;) {
        Key key;
        KeyStatus input = KeyStatus::Key;
        if (held) {
            key = *held;
            held.reset();
        } else if (none_waiting) {
            input = KeyStatus::None;
        } else {
            input = c.next_entry_key(key);
        }
        none_waiting = false;
        if (input == KeyStatus::EndOfInput) input_past_end(line, view);
        if (input == KeyStatus::None) {
            const auto [row, column] = view.place(line.cursor());
            c.show_cursor(row, column,
                          line.insert_mode() ? CursorShape::Block : CursorShape::Underline);
            c.idle();
            continue;
        }
        Edit edit;
        if (EntryLine::is_typed_character(key)) {
            // Characters that are already waiting go in together: one change, one redraw.
            std::string batch(1, static_cast<char>(key.code()));
            while (batch.size() < batch_limit) {
                Key more;
                input = c.next_entry_key(more);
                if (input != KeyStatus::Key) break;
                if (!EntryLine::is_typed_character(more)) {
                    held = more;
                    break;
                }
                batch += static_cast<char>(more.code());
            }
            none_waiting = input == KeyStatus::None;
            edit = apply(line.insert_text(batch), line, view);
            // What was typed before the input ended still counts: it is shown with the report.
            if (input == KeyStatus::EndOfInput) input_past_end(line, view);
        } else {
            edit = apply(line.apply_key(key), line, view);
        }
        if (edit == Edit::Continue) continue;
        leave_line(line, view);
        if (edit == Edit::Break) break_program();
        return line;
    }
}

}  // namespace

QAV_KEY_PATH int read_integer(std::string_view prompt) {
    Console& c = console();
    for (;;) {
        c.print_inline(prompt);
        const EntryLine line = edit_line();
        c.end_line();
        const NumberResult result = parse_number(line.text());
        if (result.refusal == Refusal::None) return result.value;
        c.end_line();
        if (result.refusal == Refusal::Overflow) c.print_line("Overflow");
        if (result.refusal == Refusal::TypeMismatch) c.print_line("Type mismatch");
        c.print_line("Redo from start");
    }
}

}  // namespace qav
