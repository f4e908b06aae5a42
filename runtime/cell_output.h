#pragma once

#include "core/cell_frame.h"
#include "core/text_screen.h"
#include "host/host.h"
#include "runtime/console_output.h"

namespace qav {

// The console on a host that draws cells: text goes onto the screen model, and each present
// hands the host the rows that changed since the last.
class CellOutput final : public ConsoleOutput {
  public:
    CellOutput(Host& host, TextScreen& screen) : host_(host), screen_(screen) {}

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

    Host& host_;
    TextScreen& screen_;
    CellDiff diff_;
    int pending_bells_ = 0;
    CursorShape cursor_shape_ = CursorShape::Hidden;
    int cursor_row_ = 1, cursor_column_ = 1;
};

}  // namespace qav
