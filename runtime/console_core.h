#pragma once

#include <string>
#include <string_view>

#include "core/frame_writer.h"
#include "core/key_decoder.h"
#include "core/text_screen.h"
#include "host/host.h"

namespace qav {

// The one console of the program: the screen model, the terminal it is shown on and the
// keyboard. The section code reaches it only through the operations of console.h.
class Console {
  public:
    explicit Console(Host& host);

    Host& host() { return host_; }
    TextScreen& screen() { return screen_; }
    bool output_redirected() const { return !output_terminal_; }
    bool input_redirected() const { return !input_terminal_; }

    void print(std::string_view text, bool end_line);
    // Characters written on from the cursor as they were typed: no fit rule, control codes
    // shown as glyphs.
    void echo(std::string_view text);
    // A line end on whichever output is in use.
    void end_line();
    void beep();

    enum class KeyStatus { Key, None, EndOfInput };
    // The next key that poll_key would return, without waiting.
    KeyStatus next_key(Key& key);
    // Shows the screen, then sleeps until input may be waiting or the terminal needs painting.
    void idle();
    // Whether the last byte taken from a redirected input was a carriage return.
    bool last_input_was_carriage_return() const { return last_input_cr_; }
    // Throws away every key typed so far.
    void discard_typed_keys();

    // The visible cursor of the entry line; hidden everywhere else.
    void show_cursor(int row, int column, CursorShape shape);
    void hide_cursor();

    // Brings the terminal up to date with the model (one write), or flushes the transcript.
    void present();
    // The termination steps: labels removed, last screen shown, cursor and attributes given
    // back to the terminal, its settings restored.
    void release();

  private:
    bool pull_input();
    void flush_long_transcript();
    Frame current_frame() const;
    void prepare_signal_ending(const Frame& shown, TerminalSize size);

    Host& host_;
    bool input_terminal_;
    bool output_terminal_;
    TextScreen screen_;
    FrameWriter writer_;
    KeyDecoder decoder_;
    std::string transcript_;     // output waiting to go to a redirected standard output
    int transcript_column_ = 1;  // column of the next character on the transcript line
    int pending_bells_ = 0;
    CursorShape cursor_shape_ = CursorShape::Hidden;
    int cursor_row_ = 1, cursor_column_ = 1;
    bool released_ = false;
    bool terminal_gone_ = false;
    bool last_input_cr_ = false;
};

// The console in use; install_console makes a fresh one on the given host.
Console& console();
void install_console(Host& host);

}  // namespace qav
