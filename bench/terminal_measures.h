#pragma once

// The measurements taken on the built programs in a pseudo-terminal, each set against the
// ncurses drawer showing the same cells: bytes per transition, key-to-frame latency, start-up
// to the first frame, and processor time while waiting.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/process.h"
#include "bench/screen_steps.h"
#include "framework/menu.h"

namespace qav::bench {

constexpr int latency_cycles = 100;  // four keys each: 200 entry echoes and 200 recolours
// The blocks of the blue menu's echoes in which each program is the one started first.
constexpr std::size_t echo_starts = 4;
constexpr int echo_blocks = 4;     // the blue menu's echoes, in processes started afresh
constexpr int homonym_passes = 4;  // 52 page changes each
constexpr int startup_runs = 20;

// The menu prompt as the terminal shows it: the emulator's rows end at the last glyph.
inline const std::string prompt_text = std::string(answer_prompt);
inline const std::string prompt_trimmed =
    prompt_text.substr(0, prompt_text.find_last_not_of(' ') + 1);

// A page's footer on row 23, where every page of both programs has it.
bool shows_footer(const testing::PtyTerminal& term);

// ---- 1. bytes per transition

// What the floor model found for one screen: its bytes, and whether a terminal emulator fed
// with them showed that screen.
struct FloorStep {
    std::size_t bytes = 0;
    std::string problem;  // empty when the emulator showed the screen
    std::string output;
};

struct Transition {
    std::string name;
    // Compared: one of the five transitions of the total; Extra: compared, shown beside
    // them; Walk: summed into one row with the others of its walk; Quiet: a step on the way,
    // not shown.
    enum class Kind { Compared, Extra, Walk, Quiet } kind = Transition::Kind::Compared;
    Step ours;
    Step before;  // the build compared with, when there is one
    Step ncurses;
    FloorStep floor;
    std::size_t full = 0;
    Frame after;
};

struct Transitions {
    std::string term;
    std::vector<Transition> rows;
    long lubes_hwm_kb = -1, words_hwm_kb = -1, drawer_hwm_kb = -1;
    std::string problem;
    bool with_before = false;
};

// Another build's QAVLUBES and QAVWORDS to measure beside this one's (QAV_BENCH_BEFORE), for a
// before and after under the same load; empty: none.
struct Builds {
    std::string before;
    std::string lubes(bool before_build) const;
    std::string words(bool before_build) const;
};

// The programs, the ncurses drawer and the floor model through the same screens, with TERM
// set to `term`; directory: where the frames are handed to the drawer.
Transitions measure_transitions(const std::string& directory, const std::string& term,
                                const Builds& builds);

// ---- 2. latency

struct Samples {
    std::vector<double> ms;
    std::vector<double> cpu_us;
    std::size_t bytes = 0;
    int unsettled = 0;
    std::vector<std::string> outputs;
    void add(const Step& step);
};

// One screen change as one program drew it. The programs of a change are measured side by
// side, each in its own pseudo-terminal, a key to each in turn: load that comes and goes falls
// on all of them alike.
struct LatencyRow {
    std::string change;  // empty: the same change as the row before
    std::string drawer;  // ours, before, ncurses (the drawer), ncurses echo
    Samples samples;
};

// Screen Colors 1 and 2 alternately: the digit's echo, then Enter redraws the whole menu in
// the other colours; then on the blue menu a digit typed and rubbed out again, beside the
// smallest ncurses program that echoes.
void recolour_latency(const std::string& directory, const Builds& builds,
                      std::vector<LatencyRow>& rows);
// The 53 homonym pages, one key each; the key on the last page (back to the menu) and the
// menu answer that starts the topic again are not counted.
void homonym_latency(const std::string& directory, const Builds& builds,
                     std::vector<LatencyRow>& rows);

// The value at fraction p of the sorted values (p = 1: the largest); -1 when there are none.
double percentile(std::vector<double> values, double p);

// ---- 3. start-up, memory, idle

struct Startup {
    std::string program;
    // Wall time from exec to the first byte of the first frame; from the fork to the last byte
    // of the settled first frame; processor time used up to then.
    std::vector<double> first_byte, settled, cpu;
    long hwm_kb = -1;
    std::size_t bytes = 0;
    int unsettled = 0;
};

Startup measure_startup(const std::string& name, const std::string& path,
                        std::vector<std::string> arguments, std::vector<std::string> environment,
                        const std::function<bool(const testing::PtyTerminal&)>& ready);

struct IdleProbe {
    std::string what;
    std::unique_ptr<Running> program;
    pid_t pid = -1;
    CpuTime before{}, after{};
    std::size_t bytes_before = 0, bytes_after = 0;
    long hwm_kb = -1;
};

}  // namespace qav::bench
