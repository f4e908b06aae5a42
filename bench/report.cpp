#include "bench/report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qav::bench {

namespace {

std::string ms_text(double ms) {
    if (ms < 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", ms);
    return buffer;
}

}  // namespace

void print_transitions(const Transitions& t) {
    std::printf("1. Bytes written to the terminal per transition\n");
    std::printf(
        "   (ours: the built program; ncurses: the reference drawer showing the same cells;\n");
    std::printf(
        "    full repaint: FrameWriter::full_repaint of the frame after the transition)\n\n");
    std::printf("   %-42s %8s %8s %13s %13s %9s\n", "transition", "ours", "ncurses", "full repaint",
                "ours/ncurses", "same cells");
    std::size_t ours = 0, curses = 0, full = 0;
    for (const Transition& row : t.rows) {
        const char* same = row.ncurses.settled ? "yes" : "NO";
        if (row.kind == Transition::Kind::Setup) {
            std::printf("   %-42s %8s %8zu %13zu %13s %9s\n", row.name.c_str(), "-",
                        row.ncurses.bytes, row.full, "-", same);
            continue;
        }
        const double ratio = row.ncurses.bytes > 0 ? static_cast<double>(row.ours.bytes) /
                                                         static_cast<double>(row.ncurses.bytes)
                                                   : 0;
        std::printf("   %-42s %8zu %8zu %13zu %13.2f %9s\n", row.name.c_str(), row.ours.bytes,
                    row.ncurses.bytes, row.full, ratio, same);
        if (row.kind == Transition::Kind::Compared) {
            ours += row.ours.bytes;
            curses += row.ncurses.bytes;
            full += row.full;
        }
    }
    std::printf("   %-42s %8zu %8zu %13zu %13.2f\n", "total of the five transitions without (...)",
                ours, curses, full,
                curses > 0 ? static_cast<double>(ours) / static_cast<double>(curses) : 0.0);
    std::printf(
        "   (setup: the drawer's step from the lubricants menu to the next screen, where ours\n");
    std::printf(
        "    started QAVWORDS afresh; same cells: the drawer's screen matched ours cell for\n");
    std::printf("    cell)\n");
    if (!t.problem.empty()) std::printf("   PROBLEM: %s", t.problem.c_str());
    std::printf("\n");
}

void print_latency(const std::vector<LatencyRow>& rows) {
    std::printf(
        "2. Latency: key written to the pseudo-terminal -> last byte of the frame it causes\n");
    std::printf(
        "   (a frame ends when %lld ms pass without a byte and the cells are as expected)\n\n",
        static_cast<long long>(latency_quiet.count()));
    std::printf("   %-42s %-8s %5s %9s %9s %9s %10s %9s\n", "screen change", "drawer", "keys",
                "median ms", "p99 ms", "max ms", "bytes/key", "unsettled");
    for (const LatencyRow& row : rows) {
        const Samples& s = row.samples;
        const double max = s.ms.empty() ? -1 : *std::max_element(s.ms.begin(), s.ms.end());
        std::printf("   %-42s %-8s %5zu %9s %9s %9s %10zu %9d\n", row.change.c_str(),
                    row.drawer.c_str(), s.ms.size(), ms_text(percentile(s.ms, 0.5)).c_str(),
                    ms_text(percentile(s.ms, 0.99)).c_str(), ms_text(max).c_str(),
                    s.ms.empty() ? 0 : s.bytes / s.ms.size(), s.unsettled);
    }
    std::printf("\n");
}

void print_startup(const std::vector<Startup>& rows, const Transitions& t,
                   const std::vector<IdleProbe>& idle, double idle_seconds) {
    std::printf(
        "3. Start-up to the first frame (%d runs each; fork/exec to first byte and to the\n",
        startup_runs);
    std::printf("   last byte of the settled first frame), peak RSS (VmHWM) while waiting\n\n");
    std::printf("   %-30s %10s %10s %10s %10s %10s %7s %7s\n", "program (first screen)", "1st byte",
                "1st byte", "settled", "settled", "CPU used", "bytes", "VmHWM");
    std::printf("   %-30s %10s %10s %10s %10s %10s %7s %7s\n", "", "median ms", "max ms",
                "median ms", "max ms", "median ms", "", "kB");
    for (const Startup& s : rows) {
        std::printf("   %-30s %10s %10s %10s %10s %10s %7zu %7ld%s\n", s.program.c_str(),
                    ms_text(percentile(s.first_byte, 0.5)).c_str(),
                    ms_text(percentile(s.first_byte, 1.0)).c_str(),
                    ms_text(percentile(s.settled, 0.5)).c_str(),
                    ms_text(percentile(s.settled, 1.0)).c_str(),
                    ms_text(percentile(s.cpu, 0.5)).c_str(), s.bytes, s.hwm_kb,
                    s.unsettled > 0 ? "  (some runs did not settle)" : "");
    }
    std::printf(
        "   (CPU used: the process's time on a processor up to its settled first frame, from\n");
    std::printf("    /proc/PID/schedstat)\n");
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
        std::printf("   %-44s %12.0f %16.3f %13zu %9ld\n", p.what.c_str(),
                    p.after.tick_ms - p.before.tick_ms, p.after.run_ms - p.before.run_ms,
                    p.bytes_after - p.bytes_before, p.hwm_kb);
    }
    std::printf(
        "   (bytes written: from the settled first frame to the end of the measurements;\n");
    std::printf("    utime+stime counts whole clock ticks of %.0f ms)\n\n",
                1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

void dump_bytes(const Transitions& t, const std::vector<LatencyRow>& latency,
                const std::string& directory) {
    std::filesystem::create_directories(directory);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const std::string base = directory + "/transition-" + std::to_string(i + 1);
        std::ofstream(base + "-ours.bytes", std::ios::binary) << t.rows[i].ours.output;
        std::ofstream(base + "-ncurses.bytes", std::ios::binary) << t.rows[i].ncurses.output;
    }
    for (std::size_t i = 0; i < latency.size(); ++i) {
        std::ofstream out(directory + "/latency-" + std::to_string(i / 2 + 1) + "-" +
                              latency[i].drawer + ".bytes",
                          std::ios::binary);
        const Samples& s = latency[i].samples;
        for (std::size_t k = 0; k < s.outputs.size(); ++k)
            out << "\n==== key " << k + 1 << ": " << s.outputs[k].size() << " bytes\n"
                << s.outputs[k];
    }
}

}  // namespace qav::bench
