#pragma once

#include <signal.h>

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace qav {

// The terminal's settings could not be read or changed.
struct StartupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raw mode for the terminals among standard input and output, and the signal handlers that
// give them back on every ending: the ending signals restore and then end the process by the
// same signal, a stop gives the terminal back until the program continues, a resize or a
// continue asks for a repaint.
namespace terminal_guard {

// Throws StartupFailure when a terminal's settings cannot be read or set.
void take(bool input_terminal, bool output_terminal);
// Settings and signal handlers back as they were; the screen's own ending is the caller's.
// After this the program only ends or starts another: the signals it handled stay held, so
// that none ends it in place of its own exit. A program started in our place gets
// caller_signal_mask() instead.
void give_back();
const sigset_t& caller_signal_mask();
// The bytes that end the screen as it stands now, written by a signal that ends the program.
void prepare_ending(std::string_view bytes);
// The same in two parts, which the signal joins with an absolute move of the cursor to the place
// last given to move_ending_cursor(): a frame that moves only the cursor, as an echo does, sets
// only that place. Row 0 moves nothing.
void prepare_ending(std::string_view before_move, std::string_view after_move);
void move_ending_cursor(int row, int column);

// Readable when a signal asks for attention; -1 when there is none.
int wake_descriptor();
bool repaint_requested_now();
// A number that changes whenever the terminal may have taken another size (a resize, a
// continue after a stop); -1 while that cannot be told, the signals not being watched.
long size_generation();
// After a wake-up: raw mode again after a continue; true when the screen must be repainted.
// `woken`: the wake descriptor may hold bytes (they are drained).
bool take_repaint_request(bool woken = true);

// Writes everything, through EINTR and EAGAIN; false when the output is gone.
bool write_all(int fd, const char* data, std::size_t size);

}  // namespace terminal_guard

}  // namespace qav
