#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/terminal_emulator.h"

namespace qav::testing {

// A wait of the test kit that ran out, saying what it waited for. GoogleTest reports an
// exception from a test as that test's failure, with this text.
struct WaitTimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A built program running in a pseudo-terminal, its output turned back into cells by a real
// terminal emulator library. Every wait has a deadline: the ones that answer a question
// (wait_until, exit_within) say false or nothing when it passes; the ones a test relies on
// (send, send_to_pipe, wait_exit) throw WaitTimedOut.
class PtyTerminal {
  public:
    struct Options {
        int rows = 25;
        int columns = 80;
        std::string directory;  // empty: the current one
        // Empty: TERM unset. COLORTERM, XTERM_VERSION, VTE_VERSION and KITTY_WINDOW_ID are
        // always unset, but where `environment` sets them.
        std::string term = "xterm-256color";
        bool back_colour_erase = true;         // the emulator's, as the description says
        std::vector<std::string> environment;  // added to the environment, TERM included
        std::vector<std::string> arguments;
        bool input_from_pipe = false;  // standard input a pipe fed by send_to_pipe
        bool note_exec = false;        // keep the moment the program is started (exec_time)
        std::string output_path;       // standard output to this file instead of the terminal
    };

    PtyTerminal(const std::string& program, Options options);
    explicit PtyTerminal(const std::string& program) : PtyTerminal(program, Options{}) {}
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Types `bytes`: they are in the terminal's input queue when this returns, taking the
    // program's output meanwhile. When the queue stays full for `limit` while the program runs,
    // it throws; once the program has ended, what does not fit is dropped, as a terminal drops
    // keys nobody reads (dropped_bytes()).
    void send(std::string_view bytes,
              std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // Writes to the program's standard input pipe (Options::input_from_pipe), with the same
    // deadline; a program that has ended simply takes no more.
    void send_to_pipe(std::string_view bytes,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // Closes that pipe: the program's input ends.
    void close_pipe();
    // Takes the program's output until `done` holds or the time is up; true when it held.
    bool wait_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    bool wait_for_row(int row, std::string_view text,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // Takes output for a while without a condition (to see that nothing more comes).
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));

    // 1-based; the row as UTF-8 with trailing blanks removed.
    std::string row(int row) const { return emulator_.row(row); }
    std::string screen_text() const { return emulator_.screen_text(); }
    // CGA colour numbers of a cell, read back from the emulator's colours; -1 for none.
    int foreground(int row, int column) const { return emulator_.foreground(row, column); }
    int background(int row, int column) const { return emulator_.background(row, column); }
    bool blink(int row, int column) const { return emulator_.blink(row, column); }
    std::uint32_t foreground_rgb(int row, int column) const {
        return emulator_.foreground_rgb(row, column);
    }
    int cursor_row() const { return emulator_.cursor_row(); }
    int cursor_column() const { return emulator_.cursor_column(); }
    bool cursor_visible() const { return emulator_.cursor_visible(); }
    int cursor_shape() const { return emulator_.cursor_shape(); }
    int bells() const { return emulator_.bells(); }
    const TerminalEmulator& emulator() const { return emulator_; }

    void resize(int rows, int columns);
    void signal(int signal_number);
    // Waits for the program to end and returns its wait status; throws when it has not ended
    // within `limit`.
    int wait_exit(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // The wait status if the program ends within `limit`, else nothing (it keeps running).
    std::optional<int> exit_within(std::chrono::milliseconds limit);
    bool running();
    pid_t pid() const { return child_; }

    // While off, nothing is read from the program: its output stalls once the terminal's
    // buffers are full, as with a reader that stopped. The waits still take their time.
    void set_reading(bool on) { reading_ = on; }

    // The terminal settings of the pseudo-terminal now.
    termios settings() const;
    const termios& settings_before() const { return before_; }
    // Bytes received from the program so far, and the number of reads that brought them.
    std::size_t bytes_received() const { return bytes_; }
    // Typed bytes that found the input queue full after the program ended.
    std::size_t dropped_bytes() const { return dropped_; }
    const std::string& raw_output() const { return raw_; }

    // The moment the child called exec, read from the child's clock (Options::note_exec).
    std::optional<std::chrono::steady_clock::time_point> exec_time() const { return exec_time_; }

  private:
    bool pump(int timeout_ms);
    [[noreturn]] void timed_out(const std::string& what, std::chrono::milliseconds limit) const;

    int master_ = -1;
    int input_pipe_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    int status_ = 0;
    bool exited_ = false;
    bool reading_ = true;
    termios before_{};
    std::optional<std::chrono::steady_clock::time_point> exec_time_;
    TerminalEmulator emulator_;
    std::size_t bytes_ = 0;
    std::size_t dropped_ = 0;
    std::string raw_;
    bool in_emulator_note_ = false;
    std::string name_;  // the program's file name, for the messages
};

bool same_settings(const termios& a, const termios& b);

// The number of the system call a process is blocked in, as the kernel names it, and its first
// argument; nullopt when it runs or cannot be read. Under a user-mode emulator (qemu-user runs
// a cross build's tests) the kernel sees the host's calls the emulator makes, so the number is
// the host's, not this build's SYS_ one.
struct BlockedCall {
    long number;
    long first_argument;
};
std::optional<BlockedCall> blocked_call(pid_t pid);
// Whether the process is blocked writing to `fd`, natively or emulated alike.
bool blocked_in_write(pid_t pid, int fd);

}  // namespace qav::testing
