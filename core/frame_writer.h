#pragma once

#include <string>

#include "core/terminal.h"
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

// Turns frames into terminal bytes: remembers what the terminal shows and writes only the
// cells, attributes and cursor changes that differ, with the cheapest cursor moves.
class FrameWriter {
  public:
    explicit FrameWriter(bool truecolor) : truecolor_(truecolor) {}

    // The bytes that make the terminal show `next`; bells are sounded after the cells.
    std::string render(const Frame& next, TerminalSize size, int bells = 0);
    // The next render clears the terminal and paints everything (resize, resume).
    void invalidate() {
        painted_ = false;
        notice_shown_ = false;  // the notice too is drawn again, for the new width
        forget_terminal_state();
    }
    // Leaves the terminal usable by the shell: cursor at the frame's cursor position, shown with
    // the default shape, attributes reset.
    std::string release(const Frame& last);

    // Any state the writer assumed about the terminal is dropped (another program wrote to it).
    void forget_terminal_state();

    // A repaint of every cell with no diffing: the yardstick that frame diffs are measured
    // against.
    static std::string full_repaint(const Frame& frame, bool truecolor);

  private:
    void scroll_if_cheaper(const Frame& next, std::string& out);
    void paint_cells(const Frame& next, std::string& out);
    void move_to(int row, int column, std::string& out);
    void set_attribute(std::uint8_t attribute, std::string& out);
    void append_colour(std::string& out, int cga, bool background) const;
    void set_cursor(const Frame& next, std::string& out);

    bool truecolor_;
    bool painted_ = false;       // the terminal shows `shown_`
    bool notice_shown_ = false;  // the too-small notice is on the terminal
    CellGrid shown_{};
    int attribute_ = -1;        // the terminal's current attribute, -1 when unknown
    int row_ = 0, column_ = 0;  // the terminal cursor, 0 when unknown; column 81: pending wrap
    int cursor_state_ = -1;     // CursorShape shown, -1 when unknown
    int terminal_columns_ = 0;  // width of the terminal at the last render
};

}  // namespace qav
