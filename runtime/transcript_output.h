#pragma once

#include <string>

#include "host/host.h"
#include "runtime/console_output.h"

namespace qav {

// The console on a redirected standard output: the text, the entry line's echo, the bells
// and every line end (13, 10) in order, and no terminal codes, so that a run reads as a
// plain transcript. It goes out when the program waits, or in chunks when it grows long.
class TranscriptOutput final : public ConsoleOutput {
  public:
    explicit TranscriptOutput(Host& host) : host_(host) {}

    void print_line(std::string_view text) override;
    void print_inline(std::string_view text) override;
    void echo(std::string_view text) override;
    void end_line() override;
    void beep() override;
    // Nothing is drawn, so there is no cursor to show.
    void show_cursor(int, int, CursorShape) override {}
    void hide_cursor() override {}
    void present() override;
    void repaint() override {}
    void release() override;
    bool screen_hidden() const override { return false; }

  private:
    void append(std::string_view text);
    void flush_when_long();

    Host& host_;
    std::string waiting_;  // written, not yet sent
    int column_ = 1;       // column of the next character on the transcript's line
};

}  // namespace qav
