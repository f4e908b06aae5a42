#pragma once

// The programs under measurement as processes: started in a pseudo-terminal, found by pid,
// and read from /proc for memory and processor time.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace qav::bench {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to);

// The children of this process that exist now.
std::set<pid_t> children();

// A field of /proc/PID/status in kB (VmHWM, VmRSS); -1 when it cannot be read.
long status_kb(pid_t pid, const std::string& field);

struct CpuTime {
    double tick_ms = -1;  // utime + stime, clock-tick resolution
    double run_ms = -1;   // time on a processor from the scheduler, nanosecond resolution
};

CpuTime cpu_time(pid_t pid);
// CpuTime::run_ms alone, read from /proc/PID/schedstat; -1 when it cannot be read.
double on_cpu_ms(pid_t pid);

// A program in a pseudo-terminal, with the moment it was started and its pid.
class Running {
  public:
    Running(const std::string& program, std::vector<std::string> arguments = {},
            std::vector<std::string> environment = {});
    testing::PtyTerminal& term() { return *term_; }
    Clock::time_point start() const { return start_; }
    // The moment the child called exec, on the same clock.
    std::optional<Clock::time_point> exec_time() const { return term_->exec_time(); }
    // Found among the children that were not there before this one started: call it before
    // starting another program.
    pid_t pid();

  private:
    std::set<pid_t> before_;
    Clock::time_point start_;
    std::unique_ptr<testing::PtyTerminal> term_;
    pid_t pid_ = -1;
};

}  // namespace qav::bench
