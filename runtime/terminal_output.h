#pragma once

#include "core/frame_writer.h"
#include "core/text_screen.h"
#include "host/host.h"
#include "runtime/console_output.h"

namespace qav {

// The console on a terminal: text goes onto the screen model, and each present brings the
// terminal up to date with it in one write.
class TerminalOutput final : public ConsoleOutput {
  public:
    TerminalOutput(Host& host, TextScreen& screen);

    void print_line(std::string_view text) override;
    void print_inline(std::string_view text) override;
    void echo(std::string_view text) override;
    void end_line() override;
    void beep() override;
    void show_cursor(int row, int column, CursorShape shape) override;
    void hide_cursor() override;
    void present() override;
    void repaint() override;
    void release() override;
    bool screen_hidden() const override;

  private:
    Frame current_frame() const;
    void prepare_signal_ending(const Frame& shown, TerminalSize size);

    Host& host_;
    TextScreen& screen_;
    FrameWriter writer_;
    int pending_bells_ = 0;
    CursorShape cursor_shape_ = CursorShape::Hidden;
    int cursor_row_ = 1, cursor_column_ = 1;
};

}  // namespace qav
