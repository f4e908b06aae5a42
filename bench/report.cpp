/*
 * Prints the measurements as fixed-width tables on standard output, the transitions and latencies
 * each followed by verdicts on their goals, and writes the raw bytes to files. Transition rows are
 * first folded into printed lines, and latency rows into changes that hold pointers to the
 * caller's samples, so those rows must stay in place while a report is printed. A value that could
 * not be measured travels as -1 and is shown as "-". Goals find their line or peer by its text, so
 * the names given where the measurements are made must keep matching the ones looked for here.
 */
#include "bench/report.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace qav::bench {

namespace {

// A negative value means nothing was measured: percentile gives -1 for an empty list, and a step
// without output keeps its time at -1. Zero is a real value and prints as 0.00.
std::string ms_text(double ms) {
    if (ms < 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", ms);
    return buffer;
}

std::string us_text(double us) {
    if (us < 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", us);
    return buffer;
}

}  // namespace

namespace {

// A transition as printed: a walk's steps are summed into one.
struct Line {
    std::string name;
    Transition::Kind kind;
    std::size_t ours = 0, before = 0, ncurses = 0, floor = 0, full = 0;
    // Holds only while the drawer settled on every row summed here. Its ready test is same_cells,
    // so settled means equal cells.
    bool same = true;
    std::string floor_problem;
};

// Rows keep their order, and each line sums the bytes of the rows behind it. The walk's 52 rows,
// pages 2 to 53, come out as a single line.
std::vector<Line> lines_of(const Transitions& t) {
    std::vector<Line> lines;
    for (const Transition& row : t.rows) {
        // Left out before the join test, so a quiet row between two steps of a walk would not
        // split it.
        if (row.kind == Transition::Kind::Quiet) continue;
        // The empty test has to come before back(), which needs an element. Compared and Extra
        // rows never join, even under equal names.
        const bool joins = row.kind == Transition::Kind::Walk && !lines.empty() &&
                           lines.back().kind == Transition::Kind::Walk &&
                           lines.back().name == row.name;
        if (!joins) {
            lines.emplace_back();
            lines.back().name = row.name;
            lines.back().kind = row.kind;
        }
        // Taken after emplace_back, which may move the elements and would leave an earlier
        // reference dangling.
        Line& line = lines.back();
        line.ours += row.ours.bytes;
        line.before += row.before.bytes;
        line.ncurses += row.ncurses.bytes;
        line.floor += row.floor.bytes;
        line.full += row.full;
        line.same = line.same && row.ncurses.settled;
        // Keeps the first problem only, so a walk reports the earliest step whose floor went
        // wrong.
        if (line.floor_problem.empty() && !row.floor.problem.empty())
            line.floor_problem = row.floor.problem;
    }
    return lines;
}

// A zero divisor gives 0 instead of infinity, so a line without a floor cannot displace another as
// the worst.
double ratio(std::size_t a, std::size_t b) {
    return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0;
}

// Gives the first line whose name contains the part, or null. The pointer is into the vector and
// lasts only while that is neither changed nor destroyed.
const Line* find(const std::vector<Line>& lines, std::string_view part) {
    for (const Line& line : lines)
        if (line.name.find(part) != std::string::npos) return &line;
    return nullptr;
}

}  // namespace

void print_transitions(const Transitions& t) {
    std::printf("1. Bytes written to the terminal per transition, TERM=%s\n", t.term.c_str());
    std::printf(
        "   (ours: the built program; ncurses: the reference drawer showing the same cells;\n"
        "    floor: the cheapest bytes the floor model finds for the same screen, fed back\n"
        "    through libvterm to check it; full repaint: FrameWriter::full_repaint of the frame\n"
        "    after the transition)\n\n");
    // The build compared with, when there is one, in a column of its own.
    const auto before_column = [&t](const char* text) {
        // Takes text, so that the heading and the numbers pass through the same width and the
        // column appears or vanishes in all rows alike.
        if (t.with_before) std::printf(" %7s", text);
    };
    std::printf("   %-42s %7s", "transition", "ours");
    before_column("before");
    std::printf(" %7s %7s %10s %12s %12s %10s %8s\n", "ncurses", "floor", "ours/floor",
                "ours/ncurses", "full repaint", "same cells", "floor ok");
    const std::vector<Line> lines = lines_of(t);
    std::size_t ours = 0, before = 0, curses = 0, floor = 0, full = 0;
    const Line* worst = nullptr;
    for (const Line& line : lines) {
        std::printf("   %-42s %7zu", line.name.c_str(), line.ours);
        before_column(std::to_string(line.before).c_str());
        std::printf(" %7zu %7zu %10.2f %12.2f %12zu %10s %8s\n", line.ncurses, line.floor,
                    ratio(line.ours, line.floor), ratio(line.ours, line.ncurses), line.full,
                    line.same ? "yes" : "NO", line.floor_problem.empty() ? "yes" : "NO");
        // Only Compared lines enter the total. The scripts hold five of them, and the label below
        // says "five" in fixed text, so adding or removing one means changing the label too.
        if (line.kind == Transition::Kind::Compared) {
            ours += line.ours;
            before += line.before;
            curses += line.ncurses;
            floor += line.floor;
            full += line.full;
        }
        // Every line competes here, the extras and the walk included. The comparison is strict, so
        // the first of several equal lines is the one named.
        if (worst == nullptr || ratio(line.ours, line.floor) > ratio(worst->ours, worst->floor))
            worst = &line;
    }
    std::printf("   %-42s %7zu", "total of the five transitions without (...)", ours);
    before_column(std::to_string(before).c_str());
    std::printf(" %7zu %7zu %10.2f %12.2f %12zu\n", curses, floor, ratio(ours, floor),
                ratio(ours, curses), full);
    std::printf(
        "   (same cells: the drawer's screen matched ours cell for cell; floor ok: the floor's\n"
        "    bytes gave the same screen in the emulator)\n");
    for (const Line& line : lines)
        if (!line.floor_problem.empty())
            std::printf("   PROBLEM: the floor of \"%s\" differs at %s\n", line.name.c_str(),
                        line.floor_problem.c_str());
    // No newline is added, as measure_transitions ends each problem it records with one.
    if (!t.problem.empty()) std::printf("   PROBLEM: %s", t.problem.c_str());

    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    std::printf("\n   Goals:\n");
    // The verdict uses the unrounded ratio: 1.0504 prints as 1.050 and is still not met.
    if (worst != nullptr)
        std::printf("   every transition within 1.05 x the floor    worst %.3f (%s): %s\n",
                    ratio(worst->ours, worst->floor), worst->name.c_str(),
                    verdict(ratio(worst->ours, worst->floor) <= 1.05));
    // If no line's name contains this text, the goal is left out without a message. Renaming the
    // key in the script therefore means changing the text here; the same goes for the two goals
    // below.
    if (const Line* recolour = find(lines, "Screen Colors Enter"))
        std::printf("   the recolour at most 0.80 x ncurses         %.3f: %s\n",
                    ratio(recolour->ours, recolour->ncurses),
                    verdict(ratio(recolour->ours, recolour->ncurses) <= 0.80));
    if (const Line* digit = find(lines, "one digit echoed"))
        std::printf("   a typed digit at most 13 B                  %zu B: %s\n", digit->ours,
                    verdict(digit->ours <= 13));
    if (const Line* walk = find(lines, "homonym pages"))
        std::printf("   the homonym walk within 1.05 x its floor    %.3f: %s\n",
                    ratio(walk->ours, walk->floor),
                    verdict(ratio(walk->ours, walk->floor) <= 1.05));
    std::printf("\n");
}

namespace {

void print_latency_table(const std::vector<LatencyRow>& rows) {
    std::printf(
        "2. Latency: key written to the pseudo-terminal -> last byte of the frame it causes;\n"
        "   processor time: the program's time on a processor from the key to that frame\n"
        "   (/proc/PID/schedstat)\n");
    std::printf(
        "   (a frame ends when %lld ms pass without a byte and the cells are as expected; the\n"
        "    programs of a change run side by side and take a key each in turn, in an order\n"
        "    drawn afresh each round; the blue menu's echoes in short blocks, all the programs\n"
        "    started afresh for each, each program the first started in as many as another)\n\n",
        static_cast<long long>(latency_quiet.count()));
    std::printf("   %-42s %-12s %5s %9s %9s %9s %10s %9s %9s %9s\n", "screen change", "drawer",
                "keys", "median ms", "p99 ms", "max ms", "bytes/key", "CPU us", "CPU us",
                "unsettled");
    std::printf("   %-42s %-12s %5s %9s %9s %9s %10s %9s %9s %9s\n", "", "", "", "", "", "", "",
                "median", "p90", "");
    for (const LatencyRow& row : rows) {
        const Samples& s = row.samples;
        // The empty test guards the dereference, since max_element of an empty list returns its
        // end.
        const double max = s.ms.empty() ? -1 : *std::max_element(s.ms.begin(), s.ms.end());
        // The key count is the number of times recorded, unsettled keys included. Bytes per key is
        // a whole-number division, so 100 bytes over 3 keys show as 33. The percentiles take the
        // value at the rounded-up rank: with 50 keys p99 is rank 50, the same as the maximum.
        std::printf("   %-42s %-12s %5zu %9s %9s %9s %10zu %9s %9s %9d\n", row.change.c_str(),
                    row.drawer.c_str(), s.ms.size(), ms_text(percentile(s.ms, 0.5)).c_str(),
                    ms_text(percentile(s.ms, 0.99)).c_str(), ms_text(max).c_str(),
                    s.ms.empty() ? 0 : s.bytes / s.ms.size(),
                    us_text(percentile(s.cpu_us, 0.5)).c_str(),
                    us_text(percentile(s.cpu_us, 0.9)).c_str(), s.unsettled);
    }
}

// A change with its peers: ours, the build before, the ncurses program last.
struct Change {
    std::string name;
    const Samples* ours = nullptr;
    const Samples* before = nullptr;
    const Samples* curses = nullptr;
    // Tells the full-screen drawer, "ncurses", from the small "ncurses echo" program, as both fill
    // the same pointer.
    std::string curses_name;
    const Samples* bare = nullptr;   // the least any program spends on the change
    const Samples* calls = nullptr;  // our system calls for it, with no work between
};

// The rows grouped by change: a row that names a change starts one, the rows after it are its
// other drawers.
std::vector<Change> changes_of(const std::vector<LatencyRow>& rows) {
    // Each change points to samples inside the given rows, so it must not outlive them.
    std::vector<Change> changes;
    for (const LatencyRow& row : rows) {
        if (!row.change.empty())
            changes.push_back({row.change, nullptr, nullptr, nullptr, "", nullptr, nullptr});
        // Rows ahead of the first named change belong to none, and back() would have no element to
        // give.
        if (changes.empty()) continue;
        Change& c = changes.back();
        if (row.drawer == "ours") c.ours = &row.samples;
        if (row.drawer == "before") c.before = &row.samples;
        if (row.drawer == "bare echo") c.bare = &row.samples;
        if (row.drawer == "calls alone") c.calls = &row.samples;
        // Matches by prefix, to take in both ncurses programs; the full name is kept so that
        // print_latency can choose by it.
        if (row.drawer.starts_with("ncurses")) {
            c.curses = &row.samples;
            c.curses_name = row.drawer;
        }
    }
    return changes;
}

// A missing peer and a peer without samples both give -1, so callers need only one test. With cpu
// set the result is in microseconds, otherwise in milliseconds.
double median_of(const Samples* s, bool cpu) {
    return s == nullptr ? -1 : percentile(cpu ? s->cpu_us : s->ms, 0.5);
}

const char* latency_verdict(bool met) {
    return met ? "met" : "NOT met";
}

void print_worst_latency(const std::vector<Change>& changes) {
    double worst = 0;
    std::string worst_name;
    for (const Change& c : changes) {
        // A change without an ncurses median counts as 0, and one without ours comes out negative,
        // so neither can become the worst.
        const double r = median_of(c.curses, false) > 0
                             ? median_of(c.ours, false) / median_of(c.curses, false)
                             : 0;
        if (r > worst) {
            worst = r;
            worst_name = c.name;
        }
    }
    std::printf("   every latency at most the ncurses peer's       worst %.2f x (%s): %s\n", worst,
                worst_name.c_str(), latency_verdict(worst <= 1.0));
}

// Processor time per echo against the ncurses echo, with the floors beside ours.
void print_echo_cost(const Change& c) {
    const double ours = median_of(c.ours, true), curses = median_of(c.curses, true);
    // The test for ours >= 0 matters: a missing median is -1, which would otherwise pass as less
    // than half of anything. With 20 us against 50 us the ratio is 0.40 and the goal is met, as 20
    // <= 25.
    std::printf("   processor time per echo at most 0.5 x ncurses  %s us vs %s us = %.2f x: %s\n",
                us_text(ours).c_str(), us_text(curses).c_str(), curses > 0 ? ours / curses : 0,
                latency_verdict(ours >= 0 && curses > 0 && ours <= 0.5 * curses));
    if (c.before != nullptr) {
        const double before = median_of(c.before, true);
        std::printf("   (before: %s us = %.2f x ncurses)\n", us_text(before).c_str(),
                    curses > 0 ? before / curses : 0);
    }
    // A floor beside ours, and what ours spends beyond it, signed: a floor made of other calls
    // can cost more.
    const auto floor_line = [ours, curses](const Samples* floor, const char* what) {
        // A floor that was not measured prints no line at all.
        if (floor == nullptr) return;
        const double f = percentile(floor->cpu_us, 0.5);
        // The difference is printed without its sign and the word carries it: ours 12.0 against a
        // floor of 9.5 reads "2.5 us more", against 14.0 "2.0 us less".
        std::printf("   (%s:\n    %s us = %.2f x ncurses; ours spends %.1f us %s)\n", what,
                    us_text(f).c_str(), curses > 0 ? f / curses : 0, std::abs(ours - f),
                    ours >= f ? "more" : "less");
    };
    floor_line(c.bare, "the least an echo costs here, one read and one write");
    floor_line(c.calls,
               "our system calls for a key alone, a wait, a read, a look for more and a write");
}

void print_before_and_after(const std::vector<Change>& changes) {
    // Looks through the changes first, so that no heading appears over an empty table.
    bool any_before = false;
    for (const Change& c : changes) any_before = any_before || c.before != nullptr;
    if (!any_before) return;
    std::printf("\n   Before and after (medians):\n");
    std::printf("   %-42s %11s %11s %11s %11s\n", "screen change", "before ms", "ours ms",
                "before CPU", "ours CPU");
    for (const Change& c : changes) {
        if (c.before == nullptr) continue;
        // The processor columns are 8 wide plus " us", which makes the 11 of their headings.
        std::printf(
            "   %-42s %11s %11s %8s us %8s us\n", c.name.c_str(),
            ms_text(median_of(c.before, false)).c_str(), ms_text(median_of(c.ours, false)).c_str(),
            us_text(median_of(c.before, true)).c_str(), us_text(median_of(c.ours, true)).c_str());
    }
}

}  // namespace

void print_latency(const std::vector<LatencyRow>& rows) {
    print_latency_table(rows);
    const std::vector<Change> changes = changes_of(rows);
    std::printf("\n   Goals (medians):\n");
    print_worst_latency(changes);
    // Only the line-up with the echo program has a peer whose work matches a single echo; the
    // full-screen drawer's changes are passed over.
    for (const Change& c : changes)
        if (c.curses_name == "ncurses echo") print_echo_cost(c);
    print_before_and_after(changes);
    std::printf("\n");
}

void print_startup(const std::vector<Startup>& rows, const Transitions& t,
                   const std::vector<IdleProbe>& idle, double idle_seconds) {
    std::printf("3. Start-up to the first frame (%d runs each), peak RSS (VmHWM) while waiting\n",
                startup_runs);
    std::printf(
        "   (start-up wall time: from exec to the first byte of the first frame; start-up CPU\n"
        "    time: the process's time on a processor up to its settled first frame, from\n"
        "    /proc/PID/schedstat; settled: from the fork to the last byte of that frame)\n\n");
    std::printf("   %-30s %11s %11s %11s %10s %10s %7s %7s\n", "program (first screen)",
                "wall time", "wall time", "CPU time", "settled", "settled", "bytes", "VmHWM");
    std::printf("   %-30s %11s %11s %11s %10s %10s %7s %7s\n", "", "median ms", "max ms",
                "median ms", "median ms", "max ms", "", "kB");
    for (const Startup& s : rows) {
        // Percentile 1.0 is the largest value. Times are taken over all runs, whereas the byte
        // count is the last run's and VmHWM the highest of any run.
        std::printf("   %-30s %11s %11s %11s %10s %10s %7zu %7ld%s\n", s.program.c_str(),
                    ms_text(percentile(s.first_byte, 0.5)).c_str(),
                    ms_text(percentile(s.first_byte, 1.0)).c_str(),
                    ms_text(percentile(s.cpu, 0.5)).c_str(),
                    ms_text(percentile(s.settled, 0.5)).c_str(),
                    ms_text(percentile(s.settled, 1.0)).c_str(), s.bytes, s.hwm_kb,
                    s.unsettled > 0 ? "  (some runs did not settle)" : "");
    }
    // These peaks come from the transition runs, read after each program's last key, so
    // measure_transitions must have filled them in. The drawer's is the highest over its scripts.
    std::printf(
        "\n   VmHWM after the transitions above: QAVLUBES at its menu %ld kB, QAVWORDS after "
        "the paste %ld kB, ncurses drawer %ld kB\n\n",
        t.lubes_hwm_kb, t.words_hwm_kb, t.drawer_hwm_kb);
    std::printf(
        "   Processor time over %.0f s of waiting for a key (utime+stime from /proc/PID/stat):\n",
        idle_seconds);
    std::printf("   %-44s %12s %16s %13s %9s\n", "waiting in", "utime+stime", "on-CPU time",
                "bytes written", "VmHWM");
    std::printf("   %-44s %12s %16s %13s %9s\n", "", "ms", "ms (schedstat)", "", "kB");
    for (const IdleProbe& p : idle) {
        // Both times are differences between two readings of running totals. The tick count moves
        // in whole ticks and gets no decimals; the finer scheduler time gets three.
        std::printf("   %-44s %12.0f %16.3f %13zu %9ld\n", p.what.c_str(),
                    p.after.tick_ms - p.before.tick_ms, p.after.run_ms - p.before.run_ms,
                    p.bytes_after - p.bytes_before, p.hwm_kb);
    }
    std::printf(
        "   (bytes written: from the settled first frame to the end of the measurements;\n");
    // The tick length follows from the system's rate: 100 ticks a second make 10 ms each.
    std::printf("    utime+stime counts whole clock ticks of %.0f ms)\n\n",
                1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

void dump_bytes(const Transitions& t, const std::vector<LatencyRow>& latency,
                const std::string& directory) {
    // Makes missing parent directories as well, accepts one that exists, and throws if it cannot
    // create it.
    std::filesystem::create_directories(directory);
    // Numbers every row, quiet ones and single walk steps included, so the file numbers do not
    // follow the lines of the printed table.
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const std::string base = directory + "/transition-" + std::to_string(i + 1);
        // The temporary stream closes at the end of the statement. Binary mode keeps the bytes as
        // they were received.
        std::ofstream(base + "-ours.bytes", std::ios::binary) << t.rows[i].ours.output;
        std::ofstream(base + "-ncurses.bytes", std::ios::binary) << t.rows[i].ncurses.output;
        std::ofstream(base + "-floor.bytes", std::ios::binary) << t.rows[i].floor.output;
        if (t.with_before)
            std::ofstream(base + "-before.bytes", std::ios::binary) << t.rows[i].before.output;
    }
    // Goes up only at a row that names a change, so all drawers of one change share its number.
    int change = 0;
    for (std::size_t i = 0; i < latency.size(); ++i) {
        if (!latency[i].change.empty()) ++change;
        std::string drawer = latency[i].drawer;
        // Drawer names become part of a file name: "bare echo" in the third change goes to
        // latency-3-bare-echo.bytes.
        std::replace(drawer.begin(), drawer.end(), ' ', '-');
        std::ofstream out(
            directory + "/latency-" + std::to_string(change) + "-" + drawer + ".bytes",
            std::ios::binary);
        const Samples& s = latency[i].samples;
        for (std::size_t k = 0; k < s.outputs.size(); ++k)
            out << "\n==== key " << k + 1 << ": " << s.outputs[k].size() << " bytes\n"
                << s.outputs[k];
    }
}

}  // namespace qav::bench
