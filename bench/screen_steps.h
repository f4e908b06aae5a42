#pragma once

// Driving a program in a pseudo-terminal one step at a time: a key goes in, the bytes of the
// frame it causes are counted and timed, and the screen read back is compared with the one
// expected.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "bench/process.h"
#include "core/terminal/frame_writer.h"
#include "tests/support/pty_terminal.h"

namespace qav::bench {

using namespace std::chrono_literals;

// Quiet time after the last byte before a screen counts as settled. Transitions are measured
// once, so they can afford a long one; the latency loops run hundreds of keys and also check
// the cells, so a short one is enough there.
constexpr auto transition_quiet = 50ms;
constexpr auto latency_quiet = 15ms;

// What the terminal emulator shows, as a frame of code-page cells.
Frame capture(const testing::PtyTerminal& term);

// Same cells, except that footer rows may show another time and date: a page shown again a
// few seconds later is the same page.
bool same_screen(const Frame& a, const Frame& b);
bool same_cells(const Frame& a, const Frame& b);
bool row_has(const testing::PtyTerminal& term, int row, std::string_view text);

struct Step {
    std::size_t bytes = 0;
    double first_ms = -1;  // first byte after the key
    double last_ms = -1;   // last byte of the frame
    bool settled = false;  // the screen became what was expected
    std::string output;    // the bytes themselves
    double cpu_us = -1;    // the program's time on a processor from the key to the frame
};

// Takes output until nothing has come for `quiet` and `ready` holds (checked only when quiet,
// so that checking costs no time in the measurement), or the limit has passed.
Step settle(testing::PtyTerminal& term, Clock::time_point t0, std::size_t bytes_before,
            std::chrono::milliseconds quiet, const std::function<bool()>& ready,
            std::chrono::milliseconds limit = 5000ms);

// Sends keys and settles on the frame they cause; with the program's pid, also counts the
// processor time it took for them.
Step press(testing::PtyTerminal& term, std::string_view keys, std::chrono::milliseconds quiet,
           const std::function<bool()>& ready, pid_t pid = -1);

// Ready when the terminal shows `expected` (footer clocks aside).
std::function<bool()> shows(const testing::PtyTerminal& term, const Frame& expected);

}  // namespace qav::bench
