/*
 * Starts a program in a pseudo-terminal and samples its memory and processor time from /proc. The
 * constructor notes which children exist before the launch, and pid() later looks for one that was
 * not among them. That pid is what the sampling functions take.
 */
#include "bench/process.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qav::bench {

using testing::PtyTerminal;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// PtyTerminal keeps its child's pid to itself; the child is found as the one new child of
// this process.
std::set<pid_t> children() {
    std::set<pid_t> found;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (name.empty() || !std::all_of(name.begin(), name.end(), digit)) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may itself hold spaces or parentheses, so
        // parsing starts after the last one: in "12 (a b) S 7", close + 2 lands on S, and 7 is the
        // parent. A process that ended meanwhile gives an empty line and is skipped.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == self) found.insert(static_cast<pid_t>(std::stol(name)));
    }
    ::closedir(proc);
    return found;
}

long status_kb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a longer field name from matching; stol skips the padding and stops
        // before the unit.
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

CpuTime cpu_time(pid_t pid) {
    CpuTime t;
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos) {
            std::istringstream rest(line.substr(close + 2));
            std::vector<std::string> fields;
            std::string field;
            while (rest >> field) fields.push_back(field);
            // Fields 14 and 15 of the file; the list starts at field 3 (the state).
            if (fields.size() > 12) {
                // Field 14 sits at index 14 - 3 = 11. At 100 ticks a second, 25 ticks make 250 ms.
                const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
                t.tick_ms = ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
            }
        }
    }
    t.run_ms = on_cpu_ms(pid);
    return t;
}

double on_cpu_ms(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    // The first number is the time spent running, in nanoseconds: 2500000 gives 2.5 ms.
    if (schedstat >> ns) return ns / 1e6;
    return -1;
}

Running::Running(const std::string& program, std::vector<std::string> arguments,
                 std::vector<std::string> environment) {
    // Must come before the launch, or the new child would count as an old one and pid() would
    // never find it.
    before_ = children();
    PtyTerminal::Options options;
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    options.note_exec = true;
    // Taken after the /proc scan, so the scan does not count towards start-up time.
    start_ = Clock::now();
    term_ = std::make_unique<PtyTerminal>(program, std::move(options));
}

pid_t Running::pid() {
    // A pid once found is kept; until then each call scans again, and -1 means no new child was
    // seen.
    if (pid_ <= 0) {
        for (pid_t p : children())
            if (!before_.contains(p)) pid_ = p;
    }
    return pid_;
}

}  // namespace qav::bench
