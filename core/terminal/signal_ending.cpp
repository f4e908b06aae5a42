#include "core/terminal/signal_ending.h"

#include <algorithm>

#include "core/terminal/control_sequences.h"
#include "core/toolchain/key_path.h"

namespace qav {

namespace {

struct EndingPaint {
    std::string bytes;
    bool moves = true;  // false: the terminal shows the notice, and the bytes end on a new line
};

// An ending is sent once, so its cells go as a plain diff: no clear or scroll is weighed, and
// the paint depends on nothing but the rows where `last` differs from what is shown.
EndingPaint ending_paint(const FrameWriter& writer, const Frame& last, TerminalSize size) {
    EndingPaint paint;
    // CAN ends a sequence cut short; the scroll region is the whole screen again.
    paint.bytes = sequence::cancel;
    if (writer.abilities().scroll_region) paint.bytes += sequence::whole_screen_region;
    if (!writer.paint_plain(last, size, paint.bytes)) {
        // The shell goes on below the notice, not glued to it.
        paint.bytes += sequence::carriage_return;
        paint.bytes += sequence::line_feed;
        paint.moves = false;
    }
    return paint;
}

}  // namespace

std::string signal_ending(const FrameWriter& writer, const Frame& last, TerminalSize size) {
    const EndingPaint paint = ending_paint(writer, last, size);
    const std::string reset_bytes = writer.reset();
    return SignalEnding::joined({paint.bytes, reset_bytes, paint.moves, true}, last.cursor_row,
                                last.cursor_column);
}

std::string SignalEnding::joined(const Parts& parts, int row, int column) {
    std::string out(parts.before_move);
    if (parts.moves) sequence::cursor_position(out, row, std::min(column, screen_columns));
    out += parts.after_move;
    return out;
}

// Out of line: the screen it copies would otherwise sit in the stack frame of every echo.
void SignalEnding::remake(const FrameWriter& writer, const Inputs& inputs, bool keep) {
    const FrameWriter::Shown shown = writer.shown();
    Frame last;
    last.cells = shown.cells;
    if (inputs.blank) std::fill(last.cells.end() - screen_columns, last.cells.end(), *inputs.blank);
    EndingPaint paint = ending_paint(writer, last, shown.size);
    paint_ = std::move(paint.bytes);
    moves_ = paint.moves;
    inputs_.reset();
    if (keep) {
        inputs_ = inputs;
        copy_row(bottom_row_.data(), shown.cells.data() + (screen_rows - 1) * screen_columns);
    }
}

QAV_KEY_PATH SignalEnding::Parts SignalEnding::of_last_frame(const FrameWriter& writer,
                                                             std::optional<Cell> blank) {
    const FrameWriter::Shown shown = writer.shown();
    const Inputs inputs{blank,         shown.size.columns, shown.size.rows,
                        shown.painted, shown.notice_shown, shown.keypad_set};
    const Cell* bottom_row = shown.cells.data() + (screen_rows - 1) * screen_columns;
    // Only the bottom row can differ from what is shown, unless a row is stale: then the paint
    // is made every time.
    const bool none_stale = !shown.any_stale;
    bool changed = false;
    if (!none_stale || inputs_ != inputs || !same_row(bottom_row_.data(), bottom_row)) {
        remake(writer, inputs, none_stale);
        changed = true;
    }
    if (reset_shape_ != shown.shape_sent) {
        reset_ = writer.reset();
        reset_shape_ = shown.shape_sent;
        changed = true;
    }
    return {paint_, reset_, moves_, changed};
}

}  // namespace qav
