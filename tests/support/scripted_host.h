#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace qav::testing {

// Thrown in place of ending the process.
struct ProgramExit {
    int code;
};
// Thrown when the program would wait for a key that the script never types.
struct ScriptExhausted {};

// A host with scripted keys, a fixed clock and a recorded output; nothing touches the real
// terminal. Keys come in chunks: the first is typed ahead, each later one arrives when the
// program next waits.
class ScriptedHost final : public Host {
  public:
    bool input_terminal = true;
    bool output_terminal = true;
    bool colour_24bit = false;
    TerminalSize size{};
    LocalTime time{1994, 1, 1, 9, 5, 3, 0};
    std::string directory = "/nonexistent";
    bool files = true;  // false: a host without files, where no program is ever found

    std::string output;  // every byte written
    int writes = 0;      // one per frame
    int waits = 0;
    int pauses = 0;
    bool restored = false;
    std::vector<std::string> execs;  // paths handed to exec
    int exec_errno = 2;
    std::string signal_ending;  // what a signal would write now
    bool hung_up = false;       // the keyboard's terminal reads as ended once drained

    // A host that draws cells, as a web page or a console window does.
    struct Drawn {
        CellGrid cells;
        std::array<bool, screen_rows> changed;
        int cursor_row, cursor_column;
        CursorShape cursor;
        int bells;
    };
    bool cells = false;
    bool fits = true;  // false: the window is too small for the screen
    std::vector<Drawn> drawn;

    // A keyboard that hands over PC keys itself, as a console's key records do; its keys come
    // from type_keys_ahead and type_keys_later instead of the bytes.
    bool pc_keys = false;
    void type_keys_ahead(std::vector<Key> keys) {
        keys_ready_.insert(keys_ready_.end(), keys.begin(), keys.end());
    }
    void type_keys_later(std::vector<Key> keys) { key_chunks_.push_back(std::move(keys)); }

    // Bytes waiting now, as if typed before the program asked.
    void type_ahead(std::string_view bytes) { readable_ += bytes; }
    // Bytes that arrive when the program next waits.
    void type_later(std::string_view bytes) { chunks_.emplace_back(bytes); }

    bool input_is_terminal() const override { return input_terminal; }
    bool output_is_terminal() const override { return output_terminal; }
    void write_output(std::string_view bytes) override;
    ReadStatus read_input(std::string& into, std::size_t max) override;
    bool wait_for_input(int timeout_ms) override;
    void pause_ms(int) override { ++pauses; }
    TerminalSize terminal_size() const override { return size; }
    bool truecolor() const override { return colour_24bit; }
    LocalTime local_time() const override { return time; }
    void restore_terminal() override { restored = true; }
    void prepare_signal_ending(std::string_view bytes) override;
    void prepare_signal_ending(std::string_view before_move, std::string_view after_move) override;
    void move_signal_ending_cursor(int row, int column) override;
    [[noreturn]] void exit_process(int code) override { throw ProgramExit{code}; }
    int exec(const std::string& path) override {
        execs.push_back(path);
        return exec_errno;
    }
    std::string working_directory() const override { return directory; }
    bool has_files() const override { return files; }
    bool draws_cells() const override { return cells; }
    void draw_cells(const CellUpdate& u) override {
        drawn.push_back({*u.cells, u.changed, u.cursor_row, u.cursor_column, u.cursor, u.bells});
    }
    bool screen_fits() const override { return fits; }
    bool gives_keys() const override { return pc_keys; }
    Key take_key() override;
    // Where a click chooses something, as the console last said, and how often it said so.
    PointerTargets pointer_targets;
    int pointer_target_changes = 0;
    void set_pointer_targets(const PointerTargets& t) override {
        pointer_targets.entries.assign(t.entries.begin(), t.entries.end());
        pointer_targets.any_key = t.any_key;
        ++pointer_target_changes;
    }

    // Where output went since the last call: for checking one step's bytes.
    std::string take_output();

  private:
    void join_signal_ending();

    // The signal ending's parts, joined into signal_ending as a signal would write them.
    std::string ending_before_, ending_after_;
    bool ending_moves_ = false;
    int ending_row_ = 0, ending_column_ = 0;
    std::string readable_;
    std::vector<std::string> chunks_;
    std::size_t next_chunk_ = 0;
    std::size_t taken_ = 0;
    std::deque<Key> keys_ready_;
    std::vector<std::vector<Key>> key_chunks_;
    std::size_t next_key_chunk_ = 0;
};

// Runs body on a fresh console over host; returns the exit code, or -1 when the program was
// left waiting for keys the script did not type.
int run_program_on(ScriptedHost& host, const std::function<void()>& body);

}  // namespace qav::testing
