#include "host/terminal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "core/terminal/control_sequences.h"
#include "core/toolchain/key_path.h"

namespace qav::terminal_guard {

namespace {

// State the signal handlers need; only async-signal-safe operations touch it there.

// The terminals put in raw mode: standard input's when it is one (its keys come raw), and
// standard output's when it is another terminal or the only one, so that it neither echoes
// typing over the screen nor turns the frames' line feeds into CR LF.
struct Terminal {
    int fd = -1;
    bool keys = false;
    termios saved{};
    volatile sig_atomic_t raw = 0;
};
Terminal terminals[2];
int terminal_count = 0;

volatile sig_atomic_t drawing_on_terminal = 0;
bool output_on_terminal = false;
sigset_t caller_mask;
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t repaint_requested = 0;
volatile sig_atomic_t resumed = 0;
// Counts the signals after which the terminal may have another size: a resize, and a continue
// (a stopped program is not told of a resize).
volatile sig_atomic_t size_changes = 0;
bool size_signals_installed = false;
// Where the signal ending's cursor move goes, row and column in one value, so that a handler
// never sees the row of one frame with the column of another. Stored at every echo: kept here
// beside the flags a key reads, not among the large tables below.
constexpr sig_atomic_t cursor_rows = 1024;
volatile sig_atomic_t ending_cursor = 0;

#if defined(__SANITIZE_ADDRESS__)
#define QAV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QAV_SANITIZED 1
#endif
#endif
#ifndef QAV_SANITIZED
#define QAV_SANITIZED 0
#endif

// Every signal whose default action ends the process; the faults among them are left to the
// sanitizers when those are built in, so that their reports are not lost.
constexpr int ending_signals[] = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGINT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM,
    SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,  SIGPWR,  SIGSYS,  SIGTRAP, SIGSTKFLT,
#if !QAV_SANITIZED
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
#endif
};
constexpr int other_signals[] = {SIGWINCH, SIGCONT, SIGTSTP, SIGPIPE};
constexpr std::size_t signal_count = std::size(ending_signals) + std::size(other_signals);
int watched_signals[signal_count];
struct sigaction previous_actions[signal_count];
bool installed[signal_count];
bool handlers_installed = false;
sigset_t handled_set;

// The bytes that end the screen as end_program would (label row blanked, cursor at the
// console's position, shown with its user's shape, attributes reset), kept ready for a signal:
// two buffers, the handler reads the one not being written. Only that one is ever grown, and
// neither is freed at exit, so that a handler can read its bytes at any moment.
struct Ending {
    char* bytes = nullptr;
    std::size_t capacity = 0;
    volatile sig_atomic_t length = 0;
    // Where the cursor's absolute move goes in, to ending_cursor; -1 for none.
    volatile sig_atomic_t move_at = -1;
};
Ending endings[2];
volatile sig_atomic_t ending_current = -1;

// False when the output is gone (a closed pipe, a hung-up terminal).
bool write_all_bytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The output terminal opened a second time, non-blocking on its own: the handlers write the
// ending through it without waiting on a reader that stopped, and without touching the flags of
// the descriptor we share with the shell. -1 when it cannot be opened (then the shared
// descriptor is made non-blocking for the moment of the ending).
int ending_fd = -1;

// How long an ending waits for a slow terminal to take it, and then, once what still waited
// for the terminal has been dropped, how long it waits again.
constexpr long ending_wait_ms = 200;
constexpr long ending_retry_ms = 50;

timespec after_ms(long milliseconds) {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

long ms_until(const timespec& deadline) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000L;
}

// On a non-blocking descriptor: what goes out before the deadline. True when all of it went.
bool write_before(int fd, const char* data, std::size_t size, const timespec& deadline) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;  // the terminal is gone
        const long left = ms_until(deadline);
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

// Consecutive pieces of one ending.
struct Piece {
    const char* data;
    std::size_t size;
};

bool write_pieces_before(int fd, const Piece* pieces, int count, const timespec& deadline) {
    for (int i = 0; i < count; ++i)
        if (!write_before(fd, pieces[i].data, pieces[i].size, deadline)) return false;
    return true;
}

// Called from the handlers: never waits more than a moment, whatever the terminal does.
void write_bounded(const Piece* pieces, int count) {
    int fd = ending_fd;
    int shared_flags = -1;
    if (fd < 0) {
        fd = STDOUT_FILENO;
        shared_flags = ::fcntl(fd, F_GETFL);
        if (shared_flags >= 0) ::fcntl(fd, F_SETFL, shared_flags | O_NONBLOCK);
    }
    if (!write_pieces_before(fd, pieces, count, after_ms(ending_wait_ms))) {
        // The terminal does not read: drop what still waits for it, our half-sent frames, so
        // that the ending is what it finds when it reads again. The ending starts by
        // cancelling any sequence cut short, and repeating a part of it does no harm.
        ::tcflush(STDOUT_FILENO, TCOFLUSH);
        write_pieces_before(fd, pieces, count, after_ms(ending_retry_ms));
    }
    if (shared_flags >= 0) ::fcntl(fd, F_SETFL, shared_flags);
}

// Written once at most: the screen's ending is not repeated by a later signal or abort.
// Before the console has prepared one, nothing of ours that needs undoing has been sent.
void write_ending() {
    if (drawing_on_terminal == 0) return;  // a transcript gets no terminal codes
    drawing_on_terminal = 0;
    const int current = ending_current;
    std::atomic_signal_fence(std::memory_order_acquire);
    if (current < 0) return;
    const Ending& ending = endings[current];
    const auto length = static_cast<std::size_t>(ending.length);
    if (ending.move_at < 0) {
        const Piece whole{ending.bytes, length};
        write_bounded(&whole, 1);
        return;
    }
    // Made here, from the place the last frame gave, with the catalogue's allocation-free CUP.
    const sig_atomic_t place = ending_cursor;
    const int row = place / cursor_rows, column = place % cursor_rows;
    char move[sequence::cursor_position_limit];
    const auto at = static_cast<std::size_t>(ending.move_at);
    const Piece pieces[] = {
        {ending.bytes, at},
        {move, row > 0 ? sequence::cursor_position(move, row, column) : 0},
        {ending.bytes + at, length - at},
    };
    write_bounded(pieces, 3);
}

// At once, not after the output drains: the output settings act as bytes are written, so the
// bytes already queued are not changed, and a stalled terminal never drains.
int set_settings(int fd, const termios& settings) {
    int result;
    do {
        result = ::tcsetattr(fd, TCSANOW, &settings);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Under the settings given back the terminal acts on keys again: Ctrl+C or Ctrl+\, typed
// ahead or typed just then, raises a signal and makes it drop the output it still holds, our
// ending among it if it has not taken that yet. It gets a moment to take it first.
constexpr long ending_settle_ms = 20;

void let_the_ending_out() {
    bool keys = false;
    for (int i = 0; i < terminal_count; ++i) keys = keys || terminals[i].keys;
    if (!output_on_terminal || !keys) return;
    timespec pause{0, ending_settle_ms * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Callers outside the handlers block the handled signals around these two, so that no
// handler sees a terminal half switched.
void leave_raw_mode_unguarded() {
    for (int i = 0; i < terminal_count; ++i) {
        Terminal& t = terminals[i];
        if (t.raw != 0) {
            set_settings(t.fd, t.saved);
            t.raw = 0;
        }
    }
}

bool enter_raw_mode_unguarded() {
    for (int i = 0; i < terminal_count; ++i) {
        Terminal& t = terminals[i];
        termios raw = t.saved;
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
        if (t.keys) {
            raw.c_iflag &=
                ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
            raw.c_cflag |= CS8;
            raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
        }
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (set_settings(t.fd, raw) != 0) return false;
        t.raw = 1;
    }
    return true;
}

class SignalsHeld {
  public:
    SignalsHeld() { ::sigprocmask(SIG_BLOCK, &handled_set, &previous_); }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

void leave_raw_mode() {
    SignalsHeld held;
    leave_raw_mode_unguarded();
}

bool enter_raw_mode() {
    SignalsHeld held;
    return enter_raw_mode_unguarded();
}

void wake() {
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &byte, 1);
    }
}

void let_through(int signal_number) {
    sigset_t one;
    ::sigemptyset(&one);
    ::sigaddset(&one, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    write_ending();
    let_the_ending_out();
    leave_raw_mode_unguarded();
    // SA_RESETHAND has put the default action back: the process now ends by this signal.
    ::raise(signal_number);
    let_through(signal_number);
    errno = saved_errno;
}

void on_stop_signal(int) {
    const int saved_errno = errno;
    bool was_raw = false;
    for (int i = 0; i < terminal_count; ++i) was_raw = was_raw || terminals[i].raw != 0;
    const sig_atomic_t was_drawing = drawing_on_terminal;
    write_ending();
    leave_raw_mode_unguarded();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &stop, nullptr);
    ::raise(SIGTSTP);
    let_through(SIGTSTP);  // the stop happens here
    // Continued, or not stopped at all (an orphaned process group ignores the stop): either
    // way the program goes on, in raw mode, with the screen painted afresh.
    drawing_on_terminal = was_drawing;
    if (was_raw) enter_raw_mode_unguarded();
    struct sigaction again {};
    again.sa_handler = on_stop_signal;
    again.sa_mask = handled_set;
    ::sigaction(SIGTSTP, &again, nullptr);
    size_changes = size_changes + 1;
    repaint_requested = 1;
    wake();
    errno = saved_errno;
}

void on_wake_signal(int signal_number) {
    const int saved_errno = errno;
    if (signal_number == SIGCONT) resumed = 1;
    size_changes = size_changes + 1;
    repaint_requested = 1;
    wake();
    errno = saved_errno;
}

// A descriptor of our own must never take the number of a closed standard stream.
int above_standard_streams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

void install_handlers() {
    if (::pipe(wake_pipe) == 0) {
        for (int& fd : wake_pipe) {
            fd = above_standard_streams(fd);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    std::size_t i = 0;
    for (int s : ending_signals) watched_signals[i++] = s;
    for (int s : other_signals) watched_signals[i++] = s;
    ::sigemptyset(&handled_set);
    for (int s : watched_signals) ::sigaddset(&handled_set, s);
    for (i = 0; i < signal_count; ++i) {
        const int s = watched_signals[i];
        installed[i] = false;
        if (::sigaction(s, nullptr, &previous_actions[i]) != 0) continue;
        // What the caller chose to ignore (nohup, trap '') stays ignored.
        if (previous_actions[i].sa_handler == SIG_IGN && s != SIGPIPE && s != SIGWINCH &&
            s != SIGCONT)
            continue;
        struct sigaction action {};
        action.sa_mask = handled_set;  // no handler runs inside another
        if (s == SIGWINCH || s == SIGCONT) {
            action.sa_handler = on_wake_signal;
            action.sa_flags = SA_RESTART;
        } else if (s == SIGTSTP) {
            action.sa_handler = on_stop_signal;
            action.sa_flags = SA_RESTART;
        } else if (s == SIGPIPE) {
            action.sa_handler = SIG_IGN;  // a closed output shows up as EPIPE from write
        } else {
            action.sa_handler = on_ending_signal;
            action.sa_flags = SA_RESETHAND;
        }
        installed[i] = ::sigaction(s, &action, nullptr) == 0;
    }
    bool resize_watched = false, continue_watched = false;
    for (i = 0; i < signal_count; ++i) {
        if (watched_signals[i] == SIGWINCH) resize_watched = installed[i];
        if (watched_signals[i] == SIGCONT) continue_watched = installed[i];
    }
    size_signals_installed = resize_watched && continue_watched;
    handlers_installed = true;
}

void remove_handlers() {
    if (!handlers_installed) return;
    size_signals_installed = false;
    for (std::size_t i = 0; i < signal_count; ++i)
        if (installed[i]) ::sigaction(watched_signals[i], &previous_actions[i], nullptr);
    handlers_installed = false;
    for (int& fd : wake_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool same_device(int a, int b) {
    struct stat first {
    }, second{};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// The terminal of standard output by its name, or through the process's own descriptor table.
int open_ending_terminal() {
    char name[256];
    const char* candidates[] = {nullptr, "/proc/self/fd/1"};
    if (::ttyname_r(STDOUT_FILENO, name, sizeof name) == 0) candidates[0] = name;
    for (const char* path : candidates) {
        if (path == nullptr) continue;
        const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (same_device(fd, STDOUT_FILENO)) return above_standard_streams(fd);
        ::close(fd);
    }
    return -1;
}

}  // namespace

QAV_KEY_PATH bool write_all(int fd, const char* data, std::size_t size) {
    return write_all_bytes(fd, data, size);
}

void take(bool input_terminal, bool output_terminal) {
    ::sigprocmask(SIG_BLOCK, nullptr, &caller_mask);
    drawing_on_terminal = output_terminal ? 1 : 0;
    output_on_terminal = output_terminal;
    terminal_count = 0;
    if (input_terminal) terminals[terminal_count++] = {STDIN_FILENO, true, {}, 0};
    if (output_terminal && !(input_terminal && same_device(STDIN_FILENO, STDOUT_FILENO)))
        terminals[terminal_count++] = {STDOUT_FILENO, false, {}, 0};
    for (int i = 0; i < terminal_count; ++i) {
        if (::tcgetattr(terminals[i].fd, &terminals[i].saved) != 0)
            throw StartupFailure("terminal settings cannot be read");
    }
    if (output_terminal) ending_fd = open_ending_terminal();
    install_handlers();
    if (!enter_raw_mode()) {
        give_back();
        throw StartupFailure("terminal settings cannot be set");
    }
    // An exception nobody catches still gives the terminal back.
    std::set_terminate([] {
        write_ending();
        leave_raw_mode();
        std::abort();
    });
}

void give_back() {
    drawing_on_terminal = 0;  // the console has written the screen's ending itself
    // Held from here to the end: a signal raised now, by a key typed ahead that the terminal
    // acts on under its own settings again, must not end the program in place of its exit.
    if (handlers_installed) ::sigprocmask(SIG_BLOCK, &handled_set, nullptr);
    let_the_ending_out();
    leave_raw_mode_unguarded();
    remove_handlers();
    if (ending_fd >= 0) ::close(ending_fd);
    ending_fd = -1;
}

namespace {

void prepare(std::string_view before_move, std::string_view after_move, sig_atomic_t move_at) {
    const int next = ending_current == 0 ? 1 : 0;
    Ending& ending = endings[next];
    const std::size_t size = before_move.size() + after_move.size();
    if (ending.bytes == nullptr || size > ending.capacity) {
        // Not the buffer a handler reads: that one is endings[ending_current].
        constexpr std::size_t least = 2048;
        const std::size_t capacity = std::max(size, least);
        delete[] ending.bytes;
        ending.bytes = new char[capacity];
        ending.capacity = capacity;
    }
    // An empty view may have no data at all, which memcpy must not be given.
    std::copy(before_move.begin(), before_move.end(), ending.bytes);
    std::copy(after_move.begin(), after_move.end(), ending.bytes + before_move.size());
    ending.length = static_cast<sig_atomic_t>(size);
    ending.move_at = move_at;
    std::atomic_signal_fence(std::memory_order_release);
    ending_current = next;
}

}  // namespace

void prepare_ending(std::string_view bytes) {
    prepare(bytes, {}, -1);
}

void prepare_ending(std::string_view before_move, std::string_view after_move) {
    prepare(before_move, after_move, static_cast<sig_atomic_t>(before_move.size()));
}

QAV_KEY_PATH void move_ending_cursor(int row, int column) {
    ending_cursor = static_cast<sig_atomic_t>(row * cursor_rows + column);
    std::atomic_signal_fence(std::memory_order_release);
}

const sigset_t& caller_signal_mask() {
    return caller_mask;
}

QAV_KEY_PATH int wake_descriptor() {
    return wake_pipe[0];
}

QAV_KEY_PATH long size_generation() {
    return size_signals_installed ? static_cast<long>(size_changes) : -1;
}

QAV_KEY_PATH bool repaint_requested_now() {
    return repaint_requested != 0;
}

QAV_KEY_PATH bool take_repaint_request(bool woken) {
    if (woken && wake_pipe[0] >= 0) {
        char drain[64];
        while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (resumed != 0) {
        // Continued after a stop: the shell may have changed the terminal meanwhile.
        enter_raw_mode();
        resumed = 0;
    }
    if (repaint_requested == 0) return false;
    repaint_requested = 0;
    return true;
}

}  // namespace qav::terminal_guard
