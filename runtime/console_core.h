#pragma once

#include <memory>
#include <string_view>

#include "core/keys/key.h"
#include "core/screen/text_screen.h"
#include "host/host.h"
#include "runtime/console_input.h"
#include "runtime/console_output.h"

namespace qav {

// The one console of the program: the screen model, where its text goes and where its keys
// come from. The section code reaches it only through the operations of console.h.
class Console {
  public:
    explicit Console(Host& host);

    Host& host() { return host_; }
    TextScreen& screen() { return screen_; }
    bool output_redirected() const { return !output_terminal_; }
    bool input_redirected() const { return !input_terminal_; }

    void print_line(std::string_view text) { output_->print_line(text); }
    void print_inline(std::string_view text) { output_->print_inline(text); }
    // Characters written on from the cursor as they were typed: no fit rule, control codes
    // shown as glyphs.
    void echo(std::string_view text) { output_->echo(text); }
    // A line end on whichever output is in use.
    void end_line() { output_->end_line(); }
    void beep() { output_->beep(); }

    // Every key reaches the program through these two. Keys typed while the reader cannot see
    // the screen (the terminal too small for it) are thrown away: nothing acts unseen.
    // The next key that poll_key would return, without waiting.
    KeyStatus next_key(Key& key);
    // The next key for the entry line.
    KeyStatus next_entry_key(Key& key);
    // Shows the screen, then sleeps until input may be waiting or the terminal needs painting.
    void idle();
    // Throws away every key typed so far.
    void discard_typed_keys() { input_->discard_typed_keys(); }

    // The visible cursor of the entry line; hidden everywhere else.
    void show_cursor(int row, int column, CursorShape shape) {
        output_->show_cursor(row, column, shape);
    }
    void hide_cursor() { output_->hide_cursor(); }

    // Brings the terminal up to date with the model (one write), or flushes the transcript.
    void present() { output_->present(); }
    // The termination steps: labels removed, last screen shown, cursor and attributes given
    // back to the terminal, its settings restored.
    void release();

  private:
    bool typed_unseen() const;

    Host& host_;
    const bool input_terminal_;
    const bool output_terminal_;
    TextScreen screen_;
    std::unique_ptr<ConsoleOutput> output_;
    std::unique_ptr<ConsoleInput> input_;
    bool released_ = false;
};

// Where the console's text goes and where its keys come from, for this host. Each build links
// the kinds its hosts can need (runtime/console_parts.cpp, runtime/cell_console_parts.cpp):
// a page that draws cells carries no terminal frame writer and no key-sequence decoder.
std::unique_ptr<ConsoleOutput> make_console_output(Host& host, TextScreen& screen);
std::unique_ptr<ConsoleInput> make_console_input(Host& host);

// The console in use; install_console makes a fresh one on the given host.
Console& console();
void install_console(Host& host);

}  // namespace qav
