#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstring>
#include <stdexcept>

namespace qav::testing {

namespace {

constexpr std::uint32_t cga_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// ANSI colour index to CGA colour number.
constexpr int ansi_to_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->set_cursor_visible(value->boolean != 0);
    if (prop == VTERM_PROP_CURSORSHAPE) self->set_cursor_shape(value->number);
    return 1;
}

int bell(void* user) {
    static_cast<PtyTerminal*>(user)->ring();
    return 1;
}

const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = settermprop;
    c.bell = bell;
    return c;
}();

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int cga_from(const VTermColor& colour) {
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        const int index = colour.indexed.idx;
        if (index < 8) return ansi_to_cga[index];
        if (index < 16) return 8 + ansi_to_cga[index - 8];
        return -1;
    }
    if (VTERM_COLOR_IS_RGB(&colour)) {
        const std::uint32_t rgb = (std::uint32_t{colour.rgb.red} << 16) |
                                  (std::uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
        for (int i = 0; i < 16; ++i)
            if (cga_rgb[i] == rgb) return i;
    }
    return -1;
}

}  // namespace

PtyTerminal::PtyTerminal(const std::string& program, Options options) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    ::tcgetattr(slave_, &before_);
    int pipe_ends[2] = {-1, -1};
    if (options.input_from_pipe && ::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    child_ = ::fork();
    if (child_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(options.input_from_pipe ? pipe_ends[0] : slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        if (!options.output_path.empty()) {
            const int out = ::open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) ::_exit(125);
            ::dup2(out, 1);
            ::close(out);
        }
        if (options.input_from_pipe) {
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
        }
        ::close(master_);
        if (slave_ > 2) ::close(slave_);
        if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
        ::unsetenv("COLORTERM");
        ::setenv("TERM", "xterm-256color", 1);
        for (const std::string& assignment : options.environment)
            ::putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (options.input_from_pipe) {
        ::close(pipe_ends[0]);
        input_pipe_ = pipe_ends[1];
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    vterm_ = vterm_new(options.rows, options.columns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
    if (child_ > 0 && !exited_) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (input_pipe_ >= 0) ::close(input_pipe_);
    if (slave_ >= 0) ::close(slave_);
    if (vterm_ != nullptr) vterm_free(vterm_);
}

void PtyTerminal::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else {
            pump(10);
        }
    }
}

void PtyTerminal::send_to_pipe(std::string_view bytes) {
    ::signal(SIGPIPE, SIG_IGN);  // the program may have ended; a failed write is enough
    while (!bytes.empty()) {
        const ssize_t n = ::write(input_pipe_, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool PtyTerminal::pump(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[8192];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        any = true;
        bytes_ += static_cast<std::size_t>(n);
        raw_.append(buffer, static_cast<std::size_t>(n));
        vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
    }
    return any;
}

bool PtyTerminal::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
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

std::string PtyTerminal::row(int row_number) const {
    std::string text;
    int rows = 0, columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row_number - 1, column}, &cell);
        if (cell.chars[0] == 0) {
            text += ' ';
        } else {
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
                append_utf8(text, cell.chars[i]);
        }
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string PtyTerminal::screen_text() const {
    std::string text;
    int rows = 0, columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    for (int r = 1; r <= rows; ++r) text += row(r) + '\n';
    return text;
}

int PtyTerminal::foreground(int row_number, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row_number - 1, column - 1}, &cell);
    return cga_from(cell.fg);
}

int PtyTerminal::background(int row_number, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row_number - 1, column - 1}, &cell);
    return cga_from(cell.bg);
}

bool PtyTerminal::blink(int row_number, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row_number - 1, column - 1}, &cell);
    return cell.attrs.blink != 0;
}

std::uint32_t PtyTerminal::foreground_rgb(int row_number, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row_number - 1, column - 1}, &cell);
    VTermColor colour = cell.fg;
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) |
           colour.rgb.blue;
}

int PtyTerminal::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.row + 1;
}

int PtyTerminal::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.col + 1;
}

void PtyTerminal::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    vterm_set_size(vterm_, rows, columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::signal(int signal_number) {
    if (child_ > 0 && !exited_) ::kill(child_, signal_number);
}

bool PtyTerminal::running() {
    if (exited_) return false;
    if (::waitpid(child_, &status_, WNOHANG) == child_) exited_ = true;
    return !exited_;
}

int PtyTerminal::wait_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        pump(10);
    }
    settle(std::chrono::milliseconds(20));
    return status_;
}

termios PtyTerminal::settings() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace qav::testing
