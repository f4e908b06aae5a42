#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock/clock.h"
#include "core/keys/key.h"
#include "core/screen/cell_frame.h"
#include "core/screen/pointer_targets.h"
#include "core/screen/terminal.h"
#include "core/terminal/terminal_abilities.h"

namespace qav {

enum class ReadStatus { Data, Nothing, EndOfInput };

// Everything that touches the outside world passes through here, so the console can run on a
// real POSIX terminal or on a scripted host in tests.
class Host {
  public:
    virtual ~Host() = default;

    virtual bool input_is_terminal() const = 0;
    virtual bool output_is_terminal() const = 0;

    // Writes all of bytes to standard output (one call per frame on a terminal).
    virtual void write_output(std::string_view bytes) = 0;

    // Takes up to max bytes that are already waiting, without blocking.
    virtual ReadStatus read_input(std::string& into, std::size_t max) = 0;

    // Blocks until input is readable, the terminal needs repainting, or timeout_ms passed
    // (negative: no limit). Returns true when the terminal must be repainted in full
    // (size change, resumed after a stop).
    virtual bool wait_for_input(int timeout_ms) = 0;

    // Sleeps for about the given time; keys typed meanwhile stay waiting.
    virtual void pause_ms(int milliseconds) = 0;

    virtual TerminalSize terminal_size() const = 0;
    // True when the terminal shows 24-bit colour.
    virtual bool truecolor() const = 0;
    // What the terminal can show and the keys it sends; an xterm-compatible one by default.
    virtual TerminalAbilities abilities() const {
        return TerminalAbilities::xterm_family(truecolor());
    }

    virtual LocalTime local_time() const = 0;

    // Gives the terminal back as it was found: settings, signal handlers.
    virtual void restore_terminal() = 0;
    // The bytes that end the screen now, for a signal that ends the program between frames.
    virtual void prepare_signal_ending(std::string_view bytes) { (void)bytes; }
    // The same in two parts, which the signal joins with an absolute move of the cursor to the
    // place last given to move_signal_ending_cursor(); row 0 moves nothing. A frame that moves
    // only the cursor, as an echo does, sets only that place.
    virtual void prepare_signal_ending(std::string_view before_move, std::string_view after_move) {
        (void)before_move;
        (void)after_move;
    }
    virtual void move_signal_ending_cursor(int row, int column) {
        (void)row;
        (void)column;
    }

    [[noreturn]] virtual void exit_process(int code) = 0;
    // Replaces this process; returns the errno of a failed execve.
    virtual int exec(const std::string& path) = 0;
    virtual std::string working_directory() const = 0;
    // False for a host without any files, such as a web page: a program to hand over to is
    // then found nowhere, as in an empty folder, and no file system is asked.
    virtual bool has_files() const { return true; }

    // A host that draws the screen's cells itself (a web page, a console window) is handed
    // each frame's changed rows here instead of terminal bytes.
    virtual bool draws_cells() const { return false; }
    virtual void draw_cells(const CellUpdate& update) { (void)update; }
    // False while the host's window is too small for the screen; it then shows its own notice
    // and is handed only bells, and every row once the screen fits again.
    virtual bool screen_fits() const { return true; }

    // A host whose keyboard hands over PC keys itself (a console's key records) rather than
    // bytes for a terminal's key decoder; read_input then serves only a redirected input.
    virtual bool gives_keys() const { return false; }
    // The oldest key typed, without waiting; no key when none is waiting. Ctrl+Break comes
    // as ctrl_break_key (core/keys/key_record.h).
    virtual Key take_key() { return {}; }

    // Where a click or a tap chooses something now: the menu entries on the screen, or any
    // key while the program waits for one. A host with a pointer of its own acts on it.
    virtual void set_pointer_targets(const PointerTargets& targets) { (void)targets; }
};

}  // namespace qav
