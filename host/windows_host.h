#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/keys/key_record.h"
#include "host/console_modes.h"
#include "host/host.h"

namespace qav {

// The host in a Windows console: keys from the console's key records, the screen drawn as
// cells into its screen buffer at the window's top-left, the PC's colours through the
// buffer's colour table, and the console given back at every ending, also when the window is
// closed. Standard streams that are not the console are read and written as bytes.
class WindowsHost final : public Host {
  public:
    // Throws ConsoleFailure when the console cannot be set up.
    WindowsHost();
    ~WindowsHost() override;
    WindowsHost(const WindowsHost&) = delete;
    WindowsHost& operator=(const WindowsHost&) = delete;

    bool input_is_terminal() const override { return input_console_; }
    bool output_is_terminal() const override { return output_console_; }
    void write_output(std::string_view bytes) override;
    ReadStatus read_input(std::string& into, std::size_t max) override;
    bool wait_for_input(int timeout_ms) override;
    void pause_ms(int milliseconds) override;
    TerminalSize terminal_size() const override;
    bool truecolor() const override { return false; }
    LocalTime local_time() const override;
    void restore_terminal() override;
    [[noreturn]] void exit_process(int code) override;
    int exec(const std::string& path) override;
    std::string working_directory() const override;

    bool draws_cells() const override { return output_console_; }
    void draw_cells(const CellUpdate& update) override;
    bool screen_fits() const override { return fits_; }
    bool gives_keys() const override { return input_console_; }
    Key take_key() override;

  private:
    static BOOL WINAPI on_console_event(DWORD event);

    void read_records();
    void check_window();
    void draw_notice();
    void clear_window();
    void place_cursor(int row, int column, CursorShape shape);
    COORD buffer_position(int row, int column) const;

    HANDLE input_;
    HANDLE output_;
    const bool input_console_;
    const bool output_console_;
    std::unique_ptr<ConsoleModes> modes_;

    // Keys
    KeyRecordDecoder decoder_;
    HANDLE wake_ = nullptr;  // set by the console's Ctrl+Break from its own thread
    std::atomic<int> breaks_{0};
    std::atomic<bool> handed_over_{false};

    // Redirected standard input: a byte read while waiting on a pipe, given out next.
    std::string held_input_;
    bool input_ended_ = false;

    // The screen in the buffer
    std::mutex drawing_;  // a frame and the console's ending from the event thread
    COORD origin_{0, 0};  // buffer position of row 1, column 1
    SMALL_RECT window_{0, 0, 0, 0};
    bool fits_ = true;
    bool repaint_ = false;     // the window changed: every row again
    bool clear_first_ = true;  // the next frame clears the window around the screen first
    int cursor_row_ = 1, cursor_column_ = 1;
    CursorShape cursor_ = CursorShape::Underline;  // differs from the first frame's
};

}  // namespace qav
