#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/control_sequences.h"
#include "core/terminal.h"
#include "core/terminal_abilities.h"
#include "core/text_screen.h"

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

// Turns frames into terminal bytes: remembers what the terminal shows and sends the fewest
// bytes it finds that make it show the next frame: the cells, attributes and cursor changes
// that differ, after a clear or a scroll of some rows where that comes cheaper, with the
// cheapest cursor moves.
class FrameWriter {
  public:
    explicit FrameWriter(ScreenAbilities abilities)
        : abilities_(std::move(abilities)), prices_(abilities_) {}
    explicit FrameWriter(bool truecolor)
        : FrameWriter(TerminalAbilities::xterm_family(truecolor).screen) {}

    // The bytes that make the terminal show `next`; bells are sounded after the cells.
    // `changed_rows`, bit r - 1 for row r: the rows of `next` that may differ from the frame
    // rendered before it. The others are not looked at, unless the terminal must be painted
    // afresh.
    static constexpr std::uint32_t all_rows = (std::uint32_t{1} << screen_rows) - 1;
    std::string render(const Frame& next, TerminalSize size, int bells = 0,
                       std::uint32_t changed_rows = all_rows);
    // The next render clears the terminal and paints everything (resize, resume).
    void invalidate() {
        painted_ = false;
        notice_shown_ = false;  // the notice too is drawn again, for the new width
        keypad_set_ = false;    // a stop's ending switched it off, or a program in between did
        forget_terminal_state();
    }
    // Whether a terminal of this size holds the screen; a smaller one gets the notice.
    static bool fits(TerminalSize size) {
        return size.columns >= screen_columns && size.rows >= screen_rows;
    }
    // The terminal shows the notice that asks for a larger window, not the screen.
    bool notice_shown() const { return notice_shown_; }

    // Leaves the terminal usable by the shell: cursor at the frame's cursor position, shown with
    // the user's own shape, attributes reset, keypad-transmit mode off.
    std::string release(const Frame& last);
    // The part of release() that does not depend on a frame: attributes reset, the cursor
    // shown, and given back its shape where a frame set one, keypad-transmit mode off.
    std::string reset() const;

    // The bytes that end the program from any moment after the last render, for a signal that
    // cannot know what the terminal was in the middle of: an escape sequence cut short is
    // cancelled, the scroll region reset, the cells where `last` differs from what the terminal
    // shows painted with absolute moves and a full attribute, the cursor hidden meanwhile, then
    // released at `last`'s cursor place, reached by an absolute move. The writer itself is left
    // as it was.
    std::string signal_ending(const Frame& last, TerminalSize size) const;

    // A signal ending in the two parts a signal handler joins with the cursor's absolute move
    // (CUP) to its place, where `moves` (below the notice the shell goes on on a new line, and
    // nothing moves), so that an ending can be ready at every frame for little.
    struct EndingParts {
        std::string_view before_move;
        std::string_view after_move;
        bool moves;
        bool changed;  // they differ from those of the last call
    };
    // signal_ending() of the frame last rendered, with its bottom row blanked in `blank` where
    // one is given (the key-label row an ending removes), in parts. Kept from one frame to the
    // next: they are made again only when what they depend on has changed (the bottom row, the
    // blank, the size, what the writer knows of the terminal), and a frame that changes only
    // other rows and the cursor, as an echo does, leaves them as they were. The views hold
    // until the next call.
    EndingParts last_frame_ending(std::optional<Cell> blank);
    // The parts joined, the cursor moved to `row`, `column`: what the handler writes.
    static std::string joined(const EndingParts& parts, int row, int column);

    // Any state the writer assumed about the terminal is dropped (another program wrote to it).
    void forget_terminal_state();

    // The terminal turned out to show more than was assumed (it answered questions about
    // itself): the next render sends what it shows in the new way. Returns the rows, bit r - 1
    // for row r, with cells whose colours are now sent otherwise; the next render must be told
    // of them, and paints those cells alone.
    std::uint32_t change_abilities(ScreenAbilities abilities);

    // A repaint of every cell with no diffing: the yardstick that frame diffs are measured
    // against.
    static std::string full_repaint(const Frame& frame, const ScreenAbilities& abilities);
    static std::string full_repaint(const Frame& frame, bool truecolor) {
        return full_repaint(frame, TerminalAbilities::xterm_family(truecolor).screen);
    }

  private:
    // Where the terminal's cursor stands; column 81 after the last column: the terminal waits
    // to wrap.
    struct Place {
        int row;
        int column;
        friend bool operator==(const Place&, const Place&) = default;
    };

    // The part of a signal ending before the cursor's move.
    struct EndingPaint {
        std::string bytes;
        bool moves = true;  // false: the terminal shows the notice, and the bytes end on a new line
    };
    EndingPaint ending_paint(const Frame& last, TerminalSize size) const;
    // What an ending's paint was worked out from, beside the bottom row: the same again, with
    // the same bottom row, gives the same paint.
    struct EndingInputs {
        std::optional<Cell> blank;
        int columns, rows;
        bool painted, notice_shown, keypad_set;
        friend bool operator==(const EndingInputs&, const EndingInputs&) = default;
    };
    // Makes the ending's paint again; keeps the inputs it was made for when no row is stale.
    [[gnu::noinline]] void remake_ending(const EndingInputs& inputs, bool keep);
    // The frame's painting, up to the cursor's last move; false where the terminal is too small
    // and shows the notice. `search`: a clear or a scroll is weighed against the diff.
    bool paint_frame(const Frame& next, TerminalSize size, int bells, std::uint32_t changed_rows,
                     bool search, std::string& out);
    void append_reset(std::string& out) const;
    // The too-small notice, out of line: the frames of a screen that fits pass it by.
    [[gnu::noinline]] void paint_notice(TerminalSize size, int bells, std::string& out);
    struct Undo;
    [[gnu::noinline]] void search_fewer_bytes(const Frame& next, bool placed, const Undo& undo,
                                              std::string& best_body, std::size_t& best_size);

    // Rows top..bottom moved by count (up when positive, down when negative) with the rows
    // that come in blank, as the terminal can do it in one go.
    struct Scroll {
        int top;
        int bottom;
        int count;
    };

    // A scroll the search found worth trying: what it looks likely to save, less its price.
    struct ScrollGain {
        int gain;
        int top;
        int bottom;
        int count;
    };
    // How a scroll is sent, and what that costs from where the cursor is now.
    struct ScrollPlan {
        enum class Way { LinesAtFoot, LinesInRegion, Up, UpInRegion } way;
        int price;
    };

    bool at_foot(const Scroll& s) const;
    bool can_scroll(const Scroll& s) const;
    ScrollPlan plan_scroll(const Scroll& s) const;
    // The scrolls that look likely to save bytes on the way to `next`, best first.
    std::vector<Scroll> scroll_candidates(const Frame& next, std::uint8_t fill) const;
    void scroll_rows(const Scroll& s, std::uint8_t fill, std::string& out);
    void clear_screen(std::uint8_t fill, std::string& out);
    // The bytes of the glyphs that a clear in `fill` would leave to paint.
    static std::size_t painted_after_clear(const CellGrid& cells, std::uint8_t fill);
    // What paint_cells changed of the writer, for taking it back.
    struct Undo {
        // The cells of each row in `rows` (bit r - 1 for row r) as they were, left unset for the
        // others: a frame that changes one row writes one, and allocates nothing. The rest comes
        // first, so that the notes of an echo touch the head and that one row.
        std::uint32_t rows = 0;
        std::array<bool, screen_rows> stale_rows;
        std::optional<std::uint8_t> attribute;
        std::optional<Place> place;
        unsigned char cells[screen_rows][screen_columns * sizeof(Cell)];
    };
    // A frame that changes one cell on the row the cursor stands on, in the colours already
    // sent, under the cursor or to its left: an echo or a Backspace at the entry line.
    // Painted with the bytes the diff would send, without the diff's walk over the rows; false,
    // with nothing sent or changed, for any other frame.
    bool paint_one_cell(const Frame& next, std::uint32_t changed_rows, bool placed, bool search,
                        std::string& out);
    // The cells that differ from what the terminal shows, painted; with `undo`, noted there
    // first. Of the rows the terminal shows as they should be, only those in `rows` are looked
    // at.
    void paint_cells(const Frame& next, std::string& out, Undo* undo = nullptr,
                     std::uint32_t rows = all_rows);
    void take_back(const Undo& undo);
    void paint_row(const Frame& next, int row, std::string& out);
    bool erase_blanks(const Frame& next, int row, int& column, std::string& out);
    struct Move {
        enum class Way { None, Position, Return, ToColumn, Down, Forward, Back, Backspace } way;
        int down;  // line feeds
        int size;  // bytes
    };
    Move cheapest_move(std::optional<Place> from, int row, int column) const;
    std::size_t move_size(std::optional<Place> from, int row, int column) const {
        return static_cast<std::size_t>(cheapest_move(from, row, column).size);
    }
    // The frame's last move, from `from` to its cursor, where the cursor is `placed` (shown, or
    // unable to hide): the part of a frame's bytes that differs with the way its cells went.
    std::size_t last_move_size(std::optional<Place> from, const Frame& next, bool placed) const {
        return placed
                   ? move_size(from, next.cursor_row, std::min(next.cursor_column, screen_columns))
                   : 0;
    }
    // The least a clear or a scroll costs: a diff no dearer leaves neither a way to win.
    int least_search_price() const {
        return std::min(prices_.erase_display(), prices_.cheapest_scroll());
    }
    bool any_stale_row() const {
        bool any = false;
        for (const bool stale : stale_rows_) any |= stale;
        return any;
    }
    void append_move(std::optional<Place> from, int row, int column, std::string& out) const;
    void move_to(int row, int column, std::string& out);
    void set_attribute(std::uint8_t attribute, std::string& out);
    // Out of line: most runs of cells are in the colours already sent.
    [[gnu::noinline]] void change_attribute(std::uint8_t attribute, std::string& out);
    // Whether an erase made in `attribute` leaves what blanks painted in it would show: where
    // erasing takes the background, and on a terminal without colour for any blank not in
    // reverse video.
    bool erases_to(std::uint8_t attribute) const;
    void append_colour(std::string& out, int cga, bool background) const;
    // The cursor where the frame has it, in its shape, shown if it is to be seen.
    void finish_cursor(const Frame& next, std::string& out);
    void hide_cursor(std::string& out);

    ScreenAbilities abilities_;
    SequencePrices prices_;
    bool painted_ = false;       // the terminal shows `shown_`
    bool notice_shown_ = false;  // the too-small notice is on the terminal
    bool keypad_set_ = false;    // keypad-transmit mode has been asked for
    CellGrid shown_{};
    // Rows whose cells on the terminal are not what `shown_` says (erased to the terminal's
    // default colours where erasing does not take the background): painted in full.
    std::array<bool, screen_rows> stale_rows_{};
    // What the terminal is known to have now; empty when unknown.
    std::optional<std::uint8_t> attribute_;
    std::optional<Place> place_;
    std::optional<bool> cursor_visible_;
    std::optional<CursorShape> cursor_shape_;  // the shape last asked for, shown or not
    // A shape went out since the last release: the ending gives the user's back. A program
    // that never showed its cursor leaves the shape alone, whatever the user had.
    bool shape_sent_ = false;
    int terminal_columns_ = 0;  // size of the terminal at the last render
    int terminal_rows_ = 0;
    TerminalSize rendered_size_{};  // the size given to the last render, fitting or not
    // The signal ending last made, and the inputs of its paint. A copy of the writer, as the
    // frame search makes, starts without one: it would only be made again.
    struct EndingCache {
        std::optional<EndingInputs> inputs;
        std::array<Cell, screen_columns> bottom_row;
        EndingPaint paint;
        std::optional<bool> reset_shape;  // the shape_sent_ that `reset` was made for
        std::string reset;
        EndingCache() = default;
        EndingCache(const EndingCache&) {}
        EndingCache& operator=(const EndingCache&) {
            inputs.reset();
            reset_shape.reset();
            return *this;
        }
    };
    EndingCache ending_;
    // The diff's undo notes, kept here rather than on the stack: four kilobytes there put every
    // call below the render on stack pages of their own, cold at every key. Each render fills
    // what it uses; a copy of the writer needs none.
    struct UndoSpace {
        Undo notes;
        UndoSpace() = default;
        UndoSpace(const UndoSpace&) {}
        UndoSpace& operator=(const UndoSpace&) { return *this; }
    };
    UndoSpace undo_;
};

}  // namespace qav
