#pragma once

#include <cstdint>
#include <string_view>

#include "core/screen/text_screen.h"
#include "core/terminal/frame_writer.h"
#include "host/host.h"
#include "runtime/console_output.h"

namespace qav {

// The console on a host that shows the screen model: text goes onto the model, and each present
// shows the host what changed. Terminals and hosts that draw cells differ only in how a frame
// reaches them, which is what the outputs below this one say.
class ScreenOutput : public ConsoleOutput {
  public:
    void print_line(std::string_view text) final;
    void print_inline(std::string_view text) final;
    void echo(std::string_view text) final;
    void end_line() final;
    void beep() final;
    void show_cursor(int row, int column, CursorShape shape) final;
    void hide_cursor() final;

  protected:
    ScreenOutput(Host& host, TextScreen& screen) : host_(host), screen_(screen) {}

    // The model as a frame: the entry line's cursor while it is shown, else the print cursor.
    Frame current_frame() const;
    // `frame` brought up to date with the model, copying only the rows the model changed since
    // the last call: an echo copies one row, not the screen. Returns those rows, bit r - 1 for
    // row r.
    std::uint32_t update_frame(Frame& frame);
    // The bells rung since the last call, by control code 7 or by beep().
    int take_bells();

    Host& host_;
    TextScreen& screen_;

  private:
    void place_cursor(Frame& frame) const;

    int pending_bells_ = 0;
    CursorShape cursor_shape_ = CursorShape::Hidden;
    int cursor_row_ = 1, cursor_column_ = 1;
};

}  // namespace qav
