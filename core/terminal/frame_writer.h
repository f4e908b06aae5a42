#pragma once

// The frame writer's cost model.
//
// The writer keeps a picture of the terminal (the cells it shows, the attribute in force, where the
// cursor stands, whether it is shown and in what shape) and sends, for each frame, the bytes it
// finds cheapest that turn that picture into the frame. Cheapest means fewest bytes: the price of
// everything is its length as the catalogue's builders really build it (control_sequences.h),
// looked up from tables measured once for every parameter the screen can need, and measured on the
// spot for any other.
//
// What is priced. Every cursor move: an absolute position, a carriage return with a move forward, a
// column address, line feeds, a move forward or back, backspaces; the cheapest of the ones the
// terminal has is sent. A run of blanks: erased to the row's end or by a count, from wherever in
// the run the cursor gets to cheapest, against writing them. A gap between two changed cells on a
// row: the unchanged cells written again, against a move over them. A clear of the screen and a
// scroll of some rows: not estimated but carried out on a copy of the writer, followed by the diff
// that is then still needed, and the bytes counted; the diff, a clear or a scroll, whichever comes
// to fewer bytes with the cursor's last move, is kept.
//
// What is assumed. That a byte costs the same wherever it goes: no time for the terminal to parse a
// sequence, and one write per frame, so no price per write. That the terminal does what its
// abilities say (terminal_abilities.h: its description and the table of known terminals); one that
// does otherwise is not found out. That the picture is true between frames: anything written by
// someone else makes it false, and the console then says so (invalidate(),
// forget_terminal_state()). That each glyph takes one cell and its UTF-8 length is known. That an
// erase fills with the background only where the terminal says it does; elsewhere the rows it
// leaves are stale and painted in full.
//
// What is imprecise. The diff goes along each row once, left to right, and takes the cheapest step
// at each run of changed cells (erase or write, move or fill the gap); a choice that costs more
// here and saves more further on is not seen. Attribute changes are not weighed against one
// another: each sends only the parameters that differ from the attribute in force (or starts again
// from 0 where the terminal may not know how to switch one off), in a fixed order. The scrolls are
// ranked by a rough price, about a byte for each cell that differs, of at most six rows at a time;
// only the viewport's own scroll and the three that look best are carried out. The search for a
// clear or a scroll is skipped where the diff costs no more than the cheapest clear or scroll's own
// sequence (least_search_price()): that floor is exact, so no frame sent is dearer for it. The
// bytes of the cursor's shape and showing are the same whichever way the cells went and are not
// counted; a frame of more than 256 bytes is drawn with the cursor hidden, by that threshold rather
// than by a price.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/screen/frame.h"
#include "core/screen/terminal.h"
#include "core/screen/text_screen.h"
#include "core/terminal/control_sequences.h"
#include "core/terminal/terminal_abilities.h"

namespace qav {

// Where the terminal's cursor stands; column 81 after the last column: the terminal waits to
// wrap.
struct CursorPlace {
    int row;
    int column;
    friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

// The writer's working space for a render, which it borrows rather than owns. The diff's undo
// notes take four kilobytes: on the stack they put every call below the render on stack pages
// of their own, cold at every key, and in the writer they would ride along in each copy the
// frame search makes. Each render fills what it uses, so one scratch serves any number of
// renders, one at a time.
class FrameScratch {
  public:
    FrameScratch() = default;
    FrameScratch(const FrameScratch&) = delete;
    FrameScratch& operator=(const FrameScratch&) = delete;

  private:
    friend class FrameWriter;
    // What paint_cells changed of the writer, for taking it back.
    struct Undo {
        // The cells of each row in `rows` (bit r - 1 for row r) as they were, left unset for the
        // others: a frame that changes one row writes one, and allocates nothing. The rest comes
        // first, so that the notes of an echo touch the head and that one row.
        std::uint32_t rows = 0;
        std::array<bool, screen_rows> stale_rows;
        std::optional<std::uint8_t> attribute;
        std::optional<CursorPlace> place;
        unsigned char cells[screen_rows][screen_columns * sizeof(Cell)];
    };
    Undo undo;
};

// Turns frames into terminal bytes: remembers what the terminal shows and sends the fewest
// bytes it finds that make it show the next frame: the cells, attributes and cursor changes
// that differ, after a clear or a scroll of some rows where that comes cheaper, with the
// cheapest cursor moves.
class FrameWriter {
  public:
    // The writer borrows `scratch` for the length of each render; it must outlive the writer
    // and every copy of it.
    FrameWriter(ScreenAbilities abilities, FrameScratch& scratch)
        : abilities_(std::move(abilities)), prices_(abilities_), scratch_(&scratch) {}
    FrameWriter(bool truecolor, FrameScratch& scratch)
        : FrameWriter(TerminalAbilities::xterm_family(truecolor).screen, scratch) {}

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

    // What the writer knows the terminal shows, for what is worked out from it (the signal
    // ending): valid until the writer's next change.
    struct Shown {
        const CellGrid& cells;
        TerminalSize size;  // given to the last render, fitting or not
        bool painted;       // the terminal shows `cells`
        bool notice_shown;
        bool keypad_set;
        bool shape_sent;  // a cursor shape went out since the last release
        bool any_stale;   // some row on the terminal is not what `cells` says
    };
    Shown shown() const {
        return {shown_,      rendered_size_, painted_,       notice_shown_,
                keypad_set_, shape_sent_,    any_stale_row()};
    }
    const ScreenAbilities& abilities() const { return abilities_; }

    // `last` painted for a terminal whose state is unknown: the cells where it differs from
    // what the terminal shows, with absolute moves and a full attribute, the cursor hidden
    // meanwhile; no clear or scroll is weighed. False, with the too-small notice, where `size`
    // does not hold the screen. The writer itself is left as it was.
    bool paint_plain(const Frame& last, TerminalSize size, std::string& out) const;

    // Any state the writer assumed about the terminal is dropped (another program wrote to it).
    void forget_terminal_state();

    // A repaint of every cell with no diffing: the yardstick that frame diffs are measured
    // against.
    static std::string full_repaint(const Frame& frame, const ScreenAbilities& abilities);
    static std::string full_repaint(const Frame& frame, bool truecolor) {
        return full_repaint(frame, TerminalAbilities::xterm_family(truecolor).screen);
    }

  private:
    using Place = CursorPlace;
    using Undo = FrameScratch::Undo;

    // The frame's painting, up to the cursor's last move; false where the terminal is too small
    // and shows the notice. `search`: a clear or a scroll is weighed against the diff.
    bool paint_frame(const Frame& next, TerminalSize size, int bells, std::uint32_t changed_rows,
                     bool search, std::string& out);
    void append_reset(std::string& out) const;
    // The too-small notice, out of line: the frames of a screen that fits pass it by.
    [[gnu::noinline]] void paint_notice(TerminalSize size, int bells, std::string& out);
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
    FrameScratch* scratch_;
};

}  // namespace qav
