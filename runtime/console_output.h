#pragma once

#include <string_view>

#include "core/screen/terminal.h"

namespace qav {

// Where the console's text goes: on a terminal, onto the screen model that is shown whenever
// the program waits; on a redirected standard output, out as a plain transcript of the text
// and its line ends, with nothing drawn.
class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;

    // Text under the print rules (the fit rule first, then each byte as a character or a
    // control code), with or without a line end after it.
    virtual void print_line(std::string_view text) = 0;
    virtual void print_inline(std::string_view text) = 0;
    // Characters written on from the cursor as they were typed: no fit rule, control codes
    // shown as glyphs.
    virtual void echo(std::string_view text) = 0;
    virtual void end_line() = 0;
    virtual void beep() = 0;

    // The visible cursor of the entry line; hidden everywhere else.
    virtual void show_cursor(int row, int column, CursorShape shape) = 0;
    virtual void hide_cursor() = 0;

    // What was written so far goes out: one frame, or the transcript so far.
    virtual void present() = 0;
    // The next present paints the whole terminal afresh (resized, resumed).
    virtual void repaint() = 0;
    // The last of the output, and the terminal's cursor and attributes given back.
    virtual void release() = 0;
    // True while the reader cannot see the screen: the terminal shows the notice that asks for
    // a larger window, or is too small for the screen now and will show it next.
    virtual bool screen_hidden() const = 0;
};

}  // namespace qav
