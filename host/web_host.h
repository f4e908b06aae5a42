#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace qav {

// The number the page hands over for Ctrl+Break (scan code 0, which minus its scan code cannot
// tell apart from no key); the site build gives the page this same number.
inline constexpr int web_break_key = -256;

// The program the page asked for, by its DOS name, as the page gave it.
std::string_view web_program_name();

// The host in a web page: the page draws the screen's cells itself, 80 x 25, and knows the PC
// keys typed, which wait in the page until the program takes them. The waits give the browser
// back its thread until a key comes or the time is up.
class WebHost final : public Host {
  public:
    bool input_is_terminal() const override { return true; }
    bool output_is_terminal() const override { return true; }
    // No terminal bytes reach the page: it is handed cells (draw_cells).
    void write_output(std::string_view bytes) override { (void)bytes; }
    ReadStatus read_input(std::string& into, std::size_t max) override;
    bool wait_for_input(int timeout_ms) override;
    void pause_ms(int milliseconds) override;
    TerminalSize terminal_size() const override { return {80, 25}; }
    bool truecolor() const override { return true; }
    LocalTime local_time() const override;
    void restore_terminal() override {}
    [[noreturn]] void exit_process(int code) override;
    int exec(const std::string& path) override;
    std::string working_directory() const override;
    // The page carries no other programs of the magazine: a hand-over finds nothing, as in
    // an empty folder.
    bool has_files() const override { return false; }
    bool draws_cells() const override { return true; }
    void draw_cells(const CellUpdate& update) override;
    bool gives_keys() const override { return true; }
    Key take_key() override;
    // The page acts on clicks and taps itself: it is told where they choose something.
    void set_pointer_targets(const PointerTargets& targets) override;
};

}  // namespace qav
