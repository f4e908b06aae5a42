#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace qav::testing {

namespace {

// qemu-user, which runs the programs of a cross build, writes this line to the program's
// standard error once the program has died of a signal that would dump core (SIGQUIT, say),
// even where no core file is made. It is the emulator's, not the program's, and it comes after
// everything the program wrote.
constexpr std::string_view emulator_death_note = "qemu: uncaught target signal ";

// Takes the emulator's line out of `bytes`; `in_note` carries a line cut by the read's end.
void drop_emulator_note(std::string& bytes, bool& in_note) {
    std::size_t from = 0;
    if (in_note) {
        const std::size_t end = bytes.find('\n');
        in_note = end == std::string::npos;
        bytes.erase(0, in_note ? bytes.size() : end + 1);
    }
    while ((from = bytes.find(emulator_death_note, from)) != std::string::npos) {
        const std::size_t end = bytes.find('\n', from);
        in_note = end == std::string::npos;
        bytes.erase(from, in_note ? std::string::npos : end + 1 - from);
    }
}

}  // namespace

// The name in messages is the last part of the path, "sh" for "/bin/sh". The terminal's settings
// are saved before the fork, so the program cannot have changed them yet.
PtyTerminal::PtyTerminal(const std::string& program, Options options)
    : emulator_(
          TerminalEmulator::Options{options.rows, options.columns, options.back_colour_erase}),
      name_(std::filesystem::path(program).filename().string()) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    ::tcgetattr(slave_, &before_);
    int pipe_ends[2] = {-1, -1};
    if (options.input_from_pipe && ::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    // The child writes the time on its clock just before exec; the exec closes the pipe.
    int exec_note[2] = {-1, -1};
    if (options.note_exec && ::pipe2(exec_note, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    child_ = ::fork();
    // setsid comes before TIOCSCTTY because only a session leader can take a controlling terminal.
    // The checked setup steps leave by _exit, which skips the exit handlers copied from the test
    // process, and each has its own code: 124 for the note, 125 for the output file, 126 for the
    // directory, 127 for exec.
    if (child_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(options.input_from_pipe ? pipe_ends[0] : slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        // Standard error stays on the terminal. A relative output path is opened before chdir and
        // so counts from the test's directory, while a relative program path is looked up after
        // it.
        if (!options.output_path.empty()) {
            const int out = ::open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) ::_exit(125);
            ::dup2(out, 1);
            ::close(out);
        }
        // If the child kept its copy of the write end, it would never see its input end after
        // close_pipe().
        if (options.input_from_pipe) {
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
        }
        ::close(master_);
        if (slave_ > 2) ::close(slave_);
        if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
        // The terminal here is the emulator library, whatever terminal runs the tests: none of
        // the variables by which a terminal makes itself known is passed on.
        for (const char* name : {"COLORTERM", "XTERM_VERSION", "VTE_VERSION", "KITTY_WINDOW_ID"})
            ::unsetenv(name);
        if (options.term.empty()) {
            ::unsetenv("TERM");
        } else {
            ::setenv("TERM", options.term.c_str(), 1);
        }
        // putenv stores the pointer itself; options lives until the exec, so the strings stay
        // valid. Coming last, these entries override what was set or unset above.
        for (const std::string& assignment : options.environment)
            ::putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (options.note_exec) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (::write(exec_note[1], &now, sizeof now) != sizeof now) ::_exit(124);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // The read end must be left to the child alone, or a write after the child has ended would
    // fill the pipe instead of failing with EPIPE.
    if (options.input_from_pipe) {
        ::close(pipe_ends[0]);
        input_pipe_ = pipe_ends[1];
    }
    if (options.note_exec) {
        ::close(exec_note[1]);
        // With the write end closed here, a child that exits without writing makes the read return
        // 0 at once, and exec_time_ stays empty.
        pollfd ready{exec_note[0], POLLIN, 0};
        timespec then{};
        // steady_clock is CLOCK_MONOTONIC, the clock the child read.
        if (::poll(&ready, 1, 5000) == 1 && ::read(exec_note[0], &then, sizeof then) == sizeof then)
            exec_time_ = std::chrono::steady_clock::time_point(
                std::chrono::seconds(then.tv_sec) + std::chrono::nanoseconds(then.tv_nsec));
        ::close(exec_note[0]);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Non-blocking, like the master above, so a full buffer gives EAGAIN and the write loops can
    // look at their deadlines.
    if (input_pipe_ >= 0) ::fcntl(input_pipe_, F_SETFL, ::fcntl(input_pipe_, F_GETFL) | O_NONBLOCK);
}

PtyTerminal::~PtyTerminal() {
    // SIGKILL cannot be ignored, so the wait ends and leaves no zombie. A child already collected
    // is left alone, since its number may by now belong to another process.
    if (child_ > 0 && !exited_) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (input_pipe_ >= 0) ::close(input_pipe_);
    if (slave_ >= 0) ::close(slave_);
}

void PtyTerminal::timed_out(const std::string& what, std::chrono::milliseconds limit) const {
    throw WaitTimedOut(name_ + ": " + what + " within " + std::to_string(limit.count()) +
                       " ms; the screen:\n" + screen_text());
}

void PtyTerminal::send(std::string_view bytes, std::chrono::milliseconds limit) {
    const std::size_t total = bytes.size();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error(name_ +
                                     ": typing into the terminal failed: " + std::strerror(errno));
        // The input queue is full. A program that has ended reads no more of it.
        if (!running()) {
            dropped_ += bytes.size();
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            timed_out("read none of the last " + std::to_string(bytes.size()) + " of " +
                          std::to_string(total) + " typed bytes (the input queue stayed full)",
                      limit);
        pump(10);
    }
}

void PtyTerminal::send_to_pipe(std::string_view bytes, std::chrono::milliseconds limit) {
    ::signal(SIGPIPE, SIG_IGN);  // the program may have ended; a failed write is enough
    const std::size_t total = bytes.size();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bytes.empty()) {
        const ssize_t n = ::write(input_pipe_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;  // EPIPE: it has ended
        if (std::chrono::steady_clock::now() >= deadline)
            timed_out("read none of the last " + std::to_string(bytes.size()) + " of " +
                          std::to_string(total) +
                          " bytes written to its input (the pipe stayed full)",
                      limit);
        // Its output is taken meanwhile: a program blocked on writing it reads nothing.
        pump(10);
    }
}

void PtyTerminal::close_pipe() {
    if (input_pipe_ >= 0) ::close(input_pipe_);
    // Marks the pipe as closed, so neither a second call nor the destructor closes a descriptor
    // number that may be in use again.
    input_pipe_ = -1;
}

bool PtyTerminal::pump(int timeout_ms) {
    if (!reading_) {
        ::usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[8192];
    bool any = false;
    // What is there is taken, but no longer than the pump's own time: a program that never
    // stops writing cannot hold a wait past its deadline, however slowly the emulator takes
    // the bytes (it is slow under the sanitizers).
    do {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        any = true;
        std::string bytes(buffer, static_cast<std::size_t>(n));
        drop_emulator_note(bytes, in_emulator_note_);
        bytes_ += bytes.size();
        raw_.append(bytes);
        emulator_.feed(bytes);
    } while (std::chrono::steady_clock::now() < until);
    return any;
}

bool PtyTerminal::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the time, so output from the last pump still counts. With a limit of 120
        // ms and a silent program the pumps last about 50, 50 and 20 ms.
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pump(static_cast<int>(std::min<long>(left.count(), 50)));
    }
}

bool PtyTerminal::wait_for_row(int row_number, std::string_view text,
                               std::chrono::milliseconds limit) {
    return wait_until([&] { return row(row_number) == text; }, limit);
}

void PtyTerminal::settle(std::chrono::milliseconds quiet) {
    const auto deadline = std::chrono::steady_clock::now() + quiet;
    while (std::chrono::steady_clock::now() < deadline) pump(10);
}

void PtyTerminal::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    emulator_.resize(rows, columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::signal(int signal_number) {
    if (child_ > 0 && !exited_) ::kill(child_, signal_number);
}

bool PtyTerminal::running() {
    if (exited_) return false;
    // WNOHANG makes waitpid return 0 while the child runs. It hands out the status of an ended
    // child only once, so the result is kept in status_ and exited_.
    if (::waitpid(child_, &status_, WNOHANG) == child_) exited_ = true;
    return !exited_;
}

std::optional<int> PtyTerminal::exit_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        pump(10);
    }
    // The program's last output may still be in the terminal's buffer when its end is seen, so it
    // is taken before the status is returned.
    settle(std::chrono::milliseconds(20));
    return status_;
}

int PtyTerminal::wait_exit(std::chrono::milliseconds limit) {
    if (const std::optional<int> status = exit_within(limit)) return *status;
    timed_out("did not end", limit);
}

termios PtyTerminal::settings() const {
    // Read through the slave, which this side keeps open, so it works after the program has ended
    // too.
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
}

// Compared field by field because the structure may hold padding; the separate speed fields are
// left out.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::optional<BlockedCall> blocked_call(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    std::string first;
    // A running process shows the single word "running", so reading a second word fails; for a
    // missing process the file does not open. A line starting with "0 0x3" gives number 0 and
    // first argument 3.
    if (!(in >> number >> first) || number == "running") return std::nullopt;
    try {
        return BlockedCall{std::stol(number), std::stol(first, nullptr, 16)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

// The number the kernel gives write() of a process of this build: measured once, on a child
// blocked writing to a full pipe, as no header says what an emulator's host calls it.
long kernel_write_number() {
    static const long number = [] {
        long found = SYS_write;
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0) return found;
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const char block[4096] = {};
        while (::write(ends[1], block, sizeof block) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, 0);
        const pid_t child = ::fork();
        if (child == 0) {
            [[maybe_unused]] const ssize_t n = ::write(ends[1], block, 1);
            ::_exit(0);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (child > 0 && std::chrono::steady_clock::now() < deadline) {
            const std::optional<BlockedCall> call = blocked_call(child);
            if (call && call->first_argument == ends[1]) {
                found = call->number;
                break;
            }
            ::usleep(1000);
        }
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::close(ends[0]);
        ::close(ends[1]);
        return found;
    }();
    return number;
}

}  // namespace

bool blocked_in_write(pid_t pid, int fd) {
    const std::optional<BlockedCall> call = blocked_call(pid);
    return call && call->number == kernel_write_number() && call->first_argument == fd;
}

}  // namespace qav::testing
