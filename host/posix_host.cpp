#include "host/posix_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/toolchain/key_path.h"
#include "host/terminal_description.h"
#include "host/terminal_guard.h"

extern char** environ;

namespace qav {

PosixHost::PosixHost(int argc, char** argv)
    : input_terminal_(::isatty(STDIN_FILENO) == 1),
      output_terminal_(::isatty(STDOUT_FILENO) == 1),
      abilities_(read_terminal_abilities(TerminalEnvironment::of_process())) {
    for (int i = 0; i < argc; ++i) arguments_.emplace_back(argv[i]);
    terminal_guard::take(input_terminal_, output_terminal_);
}

void PosixHost::prepare_signal_ending(std::string_view bytes) {
    terminal_guard::prepare_ending(bytes);
}

void PosixHost::prepare_signal_ending(std::string_view before_move, std::string_view after_move) {
    terminal_guard::prepare_ending(before_move, after_move);
}

QAV_KEY_PATH void PosixHost::move_signal_ending_cursor(int row, int column) {
    terminal_guard::move_ending_cursor(row, column);
}

PosixHost::~PosixHost() {
    restore_terminal();
}

QAV_KEY_PATH void PosixHost::write_output(std::string_view bytes) {
    if (terminal_guard::write_all(STDOUT_FILENO, bytes.data(), bytes.size())) return;
    // Nobody reads our output any more: end quietly, with the terminal settings given back.
    restore_terminal();
    ::_exit(1);
}

QAV_KEY_PATH ReadStatus PosixHost::read_input(std::string& into, std::size_t max) {
    // Right after a wait that saw input, a read cannot block: no need to look again. A signal
    // since (a stop, during which the shell may have read the terminal) makes it look.
    if (!input_seen_ || terminal_guard::repaint_requested_now()) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&p, 1, 0);
        if (ready < 0) return ReadStatus::Nothing;
        if (ready == 0) return ReadStatus::Nothing;
    }
    input_seen_ = false;
    // The keys come a byte at a time; a larger buffer would only put the stack of every key on
    // a page of its own.
    char buffer[64];
    const std::size_t want = std::min(max, sizeof buffer);
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, want);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return ReadStatus::Data;
        }
        if (n == 0) return ReadStatus::EndOfInput;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return ReadStatus::Nothing;
        return ReadStatus::EndOfInput;
    }
}

QAV_KEY_PATH bool PosixHost::wait_for_input(int timeout_ms) {
    const int wake = terminal_guard::wake_descriptor();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
    bool woken = true, input = false;
    if (!terminal_guard::repaint_requested_now()) {
        const int ready = ::poll(fds, wake >= 0 ? 2 : 1, timeout_ms);
        // A signal's wake-up byte can be waiting only where the wait saw it, or was cut short.
        woken = ready < 0 || (fds[1].revents & POLLIN) != 0;
        input = ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
    const bool repaint = terminal_guard::take_repaint_request(woken);
    // Input seen by a wait that no signal came into: the next read need not look first.
    input_seen_ = input && !repaint;
    return repaint;
}

void PosixHost::pause_ms(int milliseconds) {
    timespec request{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

// Asked for at every key and every frame: the terminal is asked again only after a signal
// that says its size may have changed.
QAV_KEY_PATH TerminalSize PosixHost::terminal_size() const {
    const long generation = terminal_guard::size_generation();
    if (generation >= 0 && generation == size_generation_) return size_;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size_ = {};
    } else {
        size_ = {size.ws_col, size.ws_row};
    }
    size_generation_ = generation;
    return size_;
}

LocalTime PosixHost::local_time() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = std::min(local.tm_sec, 59);
    t.hundredths = static_cast<int>(now.tv_nsec / 10000000L);
    return t;
}

void PosixHost::restore_terminal() {
    terminal_guard::give_back();
}

void PosixHost::exit_process(int code) {
    restore_terminal();
    ::_exit(code);
}

int PosixHost::exec(const std::string& path) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (std::size_t i = 1; i < arguments_.size(); ++i)
        argv.push_back(const_cast<char*>(arguments_[i].c_str()));
    argv.push_back(nullptr);
    // The started program begins with the signal mask this one was given.
    sigset_t held;
    ::sigprocmask(SIG_SETMASK, &terminal_guard::caller_signal_mask(), &held);
    ::execve(path.c_str(), argv.data(), environ);
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &held, nullptr);
    return error;
}

std::string PosixHost::working_directory() const {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    return buffer;
}

}  // namespace qav
