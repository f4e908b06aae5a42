// Side-by-side measurements of the two section programs on a terminal: bytes per screen
// change, key-to-frame latency and processor time, start-up, memory and idle processor time,
// set against a naive full repaint, an ncurses drawer that shows the same cells, and another
// build of the programs where QAV_BENCH_BEFORE names one. Measured and printed only: nothing
// here passes or fails on a number.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_file.h"
#include "bench/process.h"
#include "bench/report.h"
#include "bench/screen_steps.h"
#include "bench/terminal_measures.h"
#include "runtime/program_control.h"
#include "tests/support/temp_dir.h"

namespace qav {
const std::string_view module_name = "QAVBENCH";
}

namespace qav::bench {
namespace {

using testing::PtyTerminal;

constexpr auto idle_window = 10s;

int run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto begin = Clock::now();
    const testing::TempDir dir;
    const auto file = [&dir](const std::string& name) { return dir.path() + "/" + name; };

    Builds builds;
    if (const char* before = std::getenv("QAV_BENCH_BEFORE")) builds.before = before;
    if (!builds.before.empty() && (::access(builds.lubes(true).c_str(), X_OK) != 0 ||
                                   ::access(builds.words(true).c_str(), X_OK) != 0)) {
        std::fprintf(stderr, "QAV_BENCH_BEFORE=%s holds no QAVLUBES and QAVWORDS to run\n",
                     builds.before.c_str());
        return 2;
    }
    std::printf(
        "QAV terminal benchmarks: 80 x 25 pseudo-terminal read back through libvterm.\n"
        "Measured and reported, never asserted.\n");
    if (!builds.before.empty())
        std::printf("before: the programs in %s, measured beside these\n", builds.before.c_str());
    std::printf("\n");
    std::fflush(stdout);

    // The idle programs start first, so that their ten quiet seconds pass while the other
    // measurements run; a program that waits without spinning is not disturbed by them.
    // Each is started only after the one before has been found among this process's children.
    std::vector<IdleProbe> idle;
    idle.push_back({"QAVLUBES: banner page footer", nullptr});
    idle.push_back({"QAVWORDS: menu entry line (cursor shown)", nullptr});
    for (IdleProbe& p : idle) {
        p.program = std::make_unique<Running>(&p == &idle.front() ? QAVLUBES_PATH : QAVWORDS_PATH);
        PtyTerminal& t = p.program->term();
        settle(t, p.program->start(), 0, transition_quiet,
               [&] { return shows_footer(t) || t.row(24) == prompt_trimmed; });
        p.pid = p.program->pid();
        p.before = cpu_time(p.pid);
        p.bytes_before = t.bytes_received();
    }
    const auto idle_begin = Clock::now();
    // Only /proc is read at the end of the window, so the thread shares nothing with the
    // measurements in this one.
    std::thread idle_sampler([&idle, idle_begin] {
        std::this_thread::sleep_until(idle_begin + idle_window);
        for (IdleProbe& p : idle) {
            p.after = cpu_time(p.pid);
            p.hwm_kb = status_kb(p.pid, "VmHWM");
        }
    });

    // The transitions on both kinds of terminal; the rest on xterm-256color only.
    const Transitions transitions = measure_transitions(dir.path(), "xterm-256color", builds);
    const Transitions console_transitions = measure_transitions(dir.path(), "linux", builds);

    std::vector<LatencyRow> latency;
    recolour_latency(dir.path(), builds, latency);
    homonym_latency(dir.path(), builds, latency);

    std::vector<Startup> startup;
    startup.push_back(
        measure_startup("QAVLUBES (banner page)", QAVLUBES_PATH, {}, {}, [](const PtyTerminal& t) {
            return shows_footer(t) && row_has(t, 7, "Welcome to QAV's Papertrove");
        }));
    // On xterm-256color the 24-bit colour is in doubt and asked (libvterm answers nothing);
    // with COLORTERM nothing is: the price of asking, and what it leaves where nothing is asked.
    const auto menu_shown = [](const PtyTerminal& t) {
        return t.row(24) == prompt_trimmed && row_has(t, 8, "Lexplay MENU");
    };
    for (const bool before : {false, true}) {
        if (before && builds.before.empty()) continue;
        const std::string path = builds.words(before);
        const std::string which = before ? "QAVWORDS before (menu" : "QAVWORDS (menu";
        startup.push_back(measure_startup(which + ", no COLORTERM)", path, {}, {}, menu_shown));
        startup.push_back(
            measure_startup(which + ", COLORTERM)", path, {}, {"COLORTERM=truecolor"}, menu_shown));
    }
    const Frame banner = transitions.rows.front().after;
    write_frames(file("banner.frames"), {banner});
    startup.push_back(measure_startup(
        "ncurses drawer (banner frame)", NCURSES_DRAWER_PATH, {file("banner.frames")},
        {"LC_ALL=C.UTF-8"},
        [&banner](const PtyTerminal& t) { return same_cells(capture(t), banner); }));

    idle_sampler.join();
    const double idle_seconds = std::chrono::duration<double>(idle_window).count();
    for (IdleProbe& p : idle) {
        p.program->term().settle(20ms);
        p.bytes_after = p.program->term().bytes_received();
        p.program.reset();
    }
    if (const char* dump = std::getenv("QAV_BENCH_DUMP")) dump_bytes(transitions, latency, dump);
    print_transitions(transitions);
    print_transitions(console_transitions);
    print_latency(latency);
    print_startup(startup, transitions, idle, idle_seconds);

    std::printf("4. In-process parts (Google Benchmark)\n\n");
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nwhole run: %.1f s\n",
                std::chrono::duration<double>(Clock::now() - begin).count());
    return 0;
}

}  // namespace
}  // namespace qav::bench

int main(int argc, char** argv) {
    return qav::bench::run(argc, argv);
}
