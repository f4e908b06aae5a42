#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/terminal_guard.h"

namespace qav {

// The real host: standard input and output, termios raw mode and the signals that must give
// the terminal back.
class PosixHost final : public Host {
  public:
    PosixHost(int argc, char** argv);
    ~PosixHost() override;
    PosixHost(const PosixHost&) = delete;
    PosixHost& operator=(const PosixHost&) = delete;

    bool input_is_terminal() const override { return input_terminal_; }
    bool output_is_terminal() const override { return output_terminal_; }
    void write_output(std::string_view bytes) override;
    ReadStatus read_input(std::string& into, std::size_t max) override;
    bool input_waiting() override;
    bool wait_for_input(int timeout_ms) override;
    void pause_ms(int milliseconds) override;
    TerminalSize terminal_size() const override;
    bool truecolor() const override { return abilities_.screen.colours == ColourDepth::Direct; }
    TerminalAbilities abilities() const override { return abilities_; }
    TerminalAnswers* terminal_answers() override { return answers_ ? &*answers_ : nullptr; }
    LocalTime local_time() const override;
    void restore_terminal() override;
    void prepare_signal_ending(std::string_view bytes) override;
    void prepare_signal_ending(std::string_view before_move, std::string_view after_move) override;
    void move_signal_ending_cursor(int row, int column) override;
    [[noreturn]] void exit_process(int code) override;
    int exec(const std::string& path) override;
    std::string working_directory() const override;

  private:
    bool input_terminal_;
    bool output_terminal_;
    TerminalAbilities abilities_;
    std::optional<TerminalAnswers> answers_;
    std::vector<std::string> arguments_;
    bool input_seen_ = false;  // the last wait saw standard input readable, and nothing read since
    // The terminal's size as last asked, and terminal_guard::size_generation() before asking.
    mutable TerminalSize size_{};
    mutable long size_generation_ = -1;
};

}  // namespace qav
