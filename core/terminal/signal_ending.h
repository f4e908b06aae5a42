#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/screen/frame.h"
#include "core/screen/terminal.h"
#include "core/screen/text_screen.h"
#include "core/terminal/frame_writer.h"

namespace qav {

// The bytes that end the program from any moment after the writer's last render, for a signal
// that cannot know what the terminal was in the middle of: an escape sequence cut short is
// cancelled, the scroll region reset, the cells where `last` differs from what the terminal
// shows painted with absolute moves and a full attribute, the cursor hidden meanwhile, then
// released at `last`'s cursor place, reached by an absolute move. The writer is left as it was.
std::string signal_ending(const FrameWriter& writer, const Frame& last, TerminalSize size);

// The signal ending of the frame a writer rendered last, kept ready from one frame to the next
// in the two parts a signal handler joins with the cursor's absolute move (CUP) to its place.
// The parts are made again only when what they depend on has changed (the bottom row, the
// blank, the size, what the writer knows of the terminal), so a frame that changes only other
// rows and the cursor, as an echo does, costs the ending nothing.
class SignalEnding {
  public:
    struct Parts {
        std::string_view before_move;
        std::string_view after_move;
        bool moves;    // false below the notice: the shell goes on on a new line, nothing moves
        bool changed;  // they differ from those of the last call
    };
    // signal_ending() of the frame `writer` rendered last, with its bottom row blanked in
    // `blank` where one is given (the key-label row an ending removes), in parts. The views
    // hold until the next call.
    Parts of_last_frame(const FrameWriter& writer, std::optional<Cell> blank);
    // The parts joined, the cursor moved to `row`, `column`: what the handler writes.
    static std::string joined(const Parts& parts, int row, int column);

  private:
    // What the paint was worked out from, beside the bottom row: the same again, with the same
    // bottom row, gives the same paint.
    struct Inputs {
        std::optional<Cell> blank;
        int columns, rows;
        bool painted, notice_shown, keypad_set;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    // Makes the paint again; keeps the inputs it was made for when no row is stale.
    [[gnu::noinline]] void remake(const FrameWriter& writer, const Inputs& inputs, bool keep);

    std::optional<Inputs> inputs_;
    std::array<Cell, screen_columns> bottom_row_{};
    std::string paint_;
    bool moves_ = true;
    std::optional<bool> reset_shape_;  // the shape_sent that `reset_` was made for
    std::string reset_;
};

}  // namespace qav
