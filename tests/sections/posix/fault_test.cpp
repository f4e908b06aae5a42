// The built programs under conditions a user rarely sets up on purpose: a reader that goes away,
// input that ends early, a window dragged about, a cat on the keyboard, and a long session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/terminal/key_decoder.h"
#include "tests/support/pty_terminal.h"

#if defined(__SANITIZE_ADDRESS__)
#define QAV_FAULT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QAV_FAULT_TEST_ASAN 1
#endif
#endif
#ifndef QAV_FAULT_TEST_ASAN
#define QAV_FAULT_TEST_ASAN 0
#endif

namespace qav {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;
using testing::same_settings;

// The programs under test are built with the same flags as this binary. AddressSanitizer keeps
// freed memory in quarantine, so their peak RSS says nothing about leaks there.
constexpr bool address_sanitizer = QAV_FAULT_TEST_ASAN != 0;

constexpr std::string_view footer_text = "Please press any key to continue.";
const std::string answer_prompt = std::string(29, ' ') + "Your answer is";
const std::string lubricants_title =
    "    QAV's Papertrove                                  Oxbree MENU";

std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The last line of a transcript, without its line end.
std::string last_line(const std::string& transcript) {
    std::string text = transcript;
    if (text.ends_with("\r\n")) text.resize(text.size() - 2);
    const std::size_t end = text.rfind("\r\n");
    return end == std::string::npos ? text : text.substr(end + 2);
}

void set_nonblocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// While a test writes to a program's input, the program may already have ended; the test must
// see EPIPE then, not die of SIGPIPE.
class SigpipeIgnored {
  public:
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

  private:
    struct sigaction previous_ {};
};

// A built program with its standard streams on the given descriptors. Every descriptor the
// test opens is close-on-exec, so the program holds no stray end of its own pipes.
pid_t launch(const char* program, int input, int output, int error) {
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGPIPE may be ignored in the test; the program must cope with the default action.
        ::signal(SIGPIPE, SIG_DFL);
        if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
            ::dup2(error, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// The child's wait status, or -1 when it did not end within `limit` (it is killed then).
// `meanwhile` runs between the looks at the child.
int wait_for_exit(pid_t child, std::chrono::milliseconds limit,
                  const std::function<void()>& meanwhile = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (meanwhile) meanwhile();
        std::this_thread::sleep_for(10ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

std::string describe(int status) {
    if (status == -1) return "still running after the time limit";
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qav-fault-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    int create(const std::string& name) const {
        return ::open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    std::string read_back(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs `program` with `input` as all of its standard input (a pipe closed after it, or
    // /dev/null when empty) and its output in a file; the wait status.
    int run_on_input(const char* program, const std::string& input, std::string& transcript,
                     std::string& errors) {
        int in = -1;
        int feed[2] = {-1, -1};
        if (input.empty()) {
            in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        } else {
            if (::pipe2(feed, O_CLOEXEC) != 0) return -2;
            in = feed[0];
            // Small enough for the pipe's buffer: the whole input is there before the start.
            if (::write(feed[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
                return -2;
            ::close(feed[1]);
        }
        const int out = create("transcript.txt");
        const int err = create("errors.txt");
        const pid_t child = launch(program, in, out, err);
        ::close(in);
        ::close(out);
        ::close(err);
        const int status = wait_for_exit(child, 10s);
        transcript = read_back("transcript.txt");
        errors = read_back("errors.txt");
        return status;
    }

    std::string dir_;
};

TEST_F(Faults, ClosedStandardOutputEndsQuietlyWithOne) {
    SigpipeIgnored sigpipe_ignored;
    for (const char* program : {QAVLUBES_PATH, QAVWORDS_PATH}) {
        SCOPED_TRACE(program);
        int in[2], out[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        const int err = create("errors.txt");
        const pid_t child = launch(program, in[0], out[1], err);
        ASSERT_GT(child, 0);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err);
        set_nonblocking(in[1]);

        // A little of the first screen, then the reader goes away.
        char first[64];
        pollfd readable{out[0], POLLIN, 0};
        ASSERT_EQ(::poll(&readable, 1, 10000), 1);
        ASSERT_GT(::read(out[0], first, sizeof first), 0);
        ::close(out[0]);

        // Keys keep coming: through any opening pages into the menu's entry line, which beeps
        // when it is full; something must be written.
        std::size_t keys_taken = 0;
        const int status = wait_for_exit(child, 5s, [&] {
            const ssize_t n = ::write(in[1], "xxxxxxxxxxxxxxxx", 16);
            if (n > 0) keys_taken += static_cast<std::size_t>(n);
        });
        ::close(in[1]);
        ASSERT_NE(status, -1) << "still running after " << keys_taken << " keys";
        ASSERT_FALSE(WIFSIGNALED(status)) << describe(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << describe(status);
        EXPECT_EQ(read_back("errors.txt"), "");
    }
}

TEST_F(Faults, EndOfInputAtAKeyWaitEndsWithZero) {
    struct Case {
        const char* what;
        std::string input;
        std::size_t footers;    // the last one waits when the input ends
        std::string_view page;  // a text of the page above that footer, if known
    };
    const Case cases[] = {
        {"no input at all", "", 1, "Welcome to QAV's Papertrove"},
        {"two keys", "ab", 3, ""},
        {"into a notice from the menu", "abc17\r", 4, "articles on this topic."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string transcript, errors;
        const int status = run_on_input(QAVLUBES_PATH, c.input, transcript, errors);
        ASSERT_TRUE(WIFEXITED(status)) << describe(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(count_of(transcript, footer_text), c.footers) << transcript;
        EXPECT_NE(last_line(transcript).find(footer_text), std::string::npos) << transcript;
        // The page above the last footer: what follows the footer before it.
        const std::size_t previous =
            c.footers > 1 ? transcript.rfind(footer_text, transcript.rfind(footer_text) - 1) : 0;
        EXPECT_NE(transcript.find(c.page, previous), std::string::npos) << transcript;
        EXPECT_EQ(transcript.find("Input past end of file"), std::string::npos);
        EXPECT_EQ(errors, "");
    }
}

TEST_F(Faults, EndOfInputInsideTheEntryLineIsReportedWithOne) {
    struct Case {
        const char* what;
        std::string input;
        std::string typed;  // what stands behind the prompt when the input ends
        std::size_t prompts;
    };
    const Case cases[] = {
        {"no input at all", "", "", 1},
        {"a digit without Enter", "2", "2", 1},
        {"after a notice, back in the menu", "3\rx", "", 2},
    };
    const std::string report = "Input past end of file in module QAVWORDS at address ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string transcript, errors;
        const int status = run_on_input(QAVWORDS_PATH, c.input, transcript, errors);
        ASSERT_TRUE(WIFEXITED(status)) << describe(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(count_of(transcript, answer_prompt), c.prompts) << transcript;
        const std::string last = last_line(transcript);
        EXPECT_TRUE(last.starts_with(report) && last.size() == report.size() + 9) << last;
        const std::size_t line_before = transcript.rfind(answer_prompt);
        ASSERT_NE(line_before, std::string::npos);
        EXPECT_EQ(transcript.substr(line_before),
                  answer_prompt + "  " + c.typed + "\r\n" + last + "\r\n");
        EXPECT_EQ(transcript.find("Hit any key"), std::string::npos);
        EXPECT_EQ(errors, "");
    }
}

// A closed standard input is an input that has ended, not one that never delivers (nothing of
// the program's own may take its descriptor).
TEST_F(Faults, ClosedStandardInputIsAnEndedInput) {
    for (const auto& [program, code] : {std::pair{QAVLUBES_PATH, 0}, std::pair{QAVWORDS_PATH, 1}}) {
        const std::string command = std::string("timeout 5 '") + program + "' <&- >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << program;
        EXPECT_EQ(WEXITSTATUS(status), code) << program;
    }
}

struct Cell {
    int foreground;
    int background;
    bool operator==(const Cell&) const = default;
};
std::vector<Cell> colours_of(const PtyTerminal& t) {
    std::vector<Cell> cells;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            cells.push_back({t.foreground(row, column), t.background(row, column)});
    return cells;
}

TEST_F(Faults, ResizeStormLeavesTheScreenAsItWas) {
    PtyTerminal t(QAVLUBES_PATH);
    ASSERT_TRUE(t.wait_until([&] { return t.row(23).find(footer_text) != std::string::npos; }))
        << t.screen_text();
    t.settle(100ms);
    const std::string before = t.screen_text();
    const std::vector<Cell> colours_before = colours_of(t);
    ASSERT_EQ(t.row(7), "                       Welcome to QAV's Papertrove");

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> rows(10, 40), columns(20, 120), pause(2, 18);
    int too_small = 0;
    for (int i = 0; i < 100; ++i) {
        const int r = rows(random), c = columns(random);
        if (r < 25 || c < 80) ++too_small;
        t.resize(r, c);
        t.settle(std::chrono::milliseconds(pause(random)));
        ASSERT_TRUE(t.running()) << "ended at the resize to " << c << "x" << r;
    }
    ASSERT_GT(too_small, 10);
    ASSERT_LT(too_small, 100);
    t.resize(25, 80);

    const bool settled = t.wait_until(
        [&] { return t.screen_text() == before && colours_of(t) == colours_before; }, 5s);
    EXPECT_TRUE(settled) << "before:\n" << before << "after:\n" << t.screen_text();
    EXPECT_FALSE(t.cursor_visible());

    // Still listening: the key ends the banner, and the first notice page stands there.
    t.send("x");
    EXPECT_TRUE(t.wait_until([&] {
        return t.row(7).find("Welcome") == std::string::npos && t.row(6).starts_with("        ") &&
               t.row(6).size() > 8 && t.row(23).find(footer_text) != std::string::npos;
    })) << t.screen_text();
}

// Random keys for the program, in chunks with pauses. Pieces of real terminal sequences and
// of menu answers are mixed into the random bytes, so that the key decoder sees many near
// misses and the program gets around its pages and notices instead of refusing one long
// entry line after another.
//
// What the program makes of the bytes must not depend on how its reads happen to cut them,
// or another machine would take another path: so a chunk ends only where a shadow decoder
// holds no partial sequence. Now and then a chunk ends on purpose on a lone ESC or a sequence
// cut short, and the pause after it is long enough for the program to settle it as it stands.
class RandomKeys {
  public:
    struct Chunk {
        std::string bytes;
        std::chrono::milliseconds pause;
    };

    explicit RandomKeys(unsigned seed) : random_(seed) {}

    Chunk next() {
        static constexpr std::array<std::string_view, 22> pieces = {
            "\x1b[",     "\x1b[1;5", "\x1b[24~", "\x1b[A",   "\x1bOP",       "\x1b[1;3D",
            "\x1b[200~", "\x1b\x1b", "\x1b[?",   "\xc3\xa9", "\xf0\x9f\x98", "\xff\xfe",
            "\x1b",      "\x7f",     "\r1\r",    "\r2\r",    "\r3\r",        "\r9\r",
            "\r13\r",    "\r20\r",   "\r\r",     "\r-5\r",
        };
        static constexpr std::array<std::string_view, 5> cut_short = {
            "\x1b", "\x1b\x1b", "\x1b[", "\x1bO", "\xe2\x96",
        };
        std::uniform_int_distribution<std::size_t> size(1, 48);
        std::uniform_int_distribution<int> byte(0, 255), kind(0, 7), ending(0, 9), pause(0, 20);
        Chunk chunk;
        const std::size_t wanted = size(random_);
        while (chunk.bytes.size() < wanted || shadow_.has_partial()) {
            std::string item;
            if (kind(random_) == 0) {
                item = pieces[std::uniform_int_distribution<std::size_t>(
                    0, pieces.size() - 1)(random_)];
            } else {
                const int b = byte(random_);
                if (b == 3) continue;  // Ctrl+C breaks the entry line, and that is no fault
                item = std::string(1, static_cast<char>(b));
            }
            chunk.bytes += item;
            shadow_.feed(item);
        }
        if (ending(random_) == 0) {
            const std::string_view cut = cut_short[std::uniform_int_distribution<std::size_t>(
                0, cut_short.size() - 1)(random_)];
            chunk.bytes += cut;
            shadow_.feed(cut);
            shadow_.flush_partial();
            chunk.pause = 120ms;
        } else {
            chunk.pause = std::chrono::milliseconds(pause(random_));
        }
        while (shadow_.next_key()) {
        }
        return chunk;
    }

  private:
    std::mt19937 random_;
    KeyDecoder shadow_;
};

TEST_F(Faults, RandomKeysLeaveTheProgramWorking) {
    PtyTerminal t(QAVLUBES_PATH);
    const auto at_menu_entry = [&] {
        return t.row(8) == lubricants_title && t.row(24).starts_with(answer_prompt) &&
               t.cursor_visible() && t.cursor_row() == 24;
    };
    ASSERT_TRUE(t.wait_until([&] { return t.row(23).find(footer_text) != std::string::npos; }))
        << t.screen_text();
    t.send("xxx");  // one key for each opening page
    ASSERT_TRUE(t.wait_until(at_menu_entry)) << t.screen_text();

    // Chosen so that the keys never happen to answer 6, 15, 29 or 30, which would end the
    // program (a hand-over to a program that is not there ends it too).
    constexpr unsigned seed = 7;
    constexpr int chunks = 300;  // about eight seconds
    RandomKeys keys(seed);
    std::size_t sent = 0;
    int pages_seen = 0;  // chunks after which a page or notice waited for its key
    // A fixed number of chunks, so the same keys go out on a fast machine; a slow one stops at
    // the time limit with a part of them, which is as safe.
    const auto end = std::chrono::steady_clock::now() + 10s;
    for (int n = 0; n < chunks && std::chrono::steady_clock::now() < end; ++n) {
        const RandomKeys::Chunk chunk = keys.next();
        t.send(chunk.bytes);
        sent += chunk.bytes.size();
        t.settle(chunk.pause);
        ASSERT_TRUE(t.running()) << "the random keys (seed " << seed << ") ended the program after "
                                 << sent << " bytes; screen:\n"
                                 << t.screen_text();
        if (t.screen_text().find(footer_text) != std::string::npos) ++pages_seen;
    }
    EXPECT_GT(pages_seen, 0) << "the keys never got the program out of its entry line";

    // Back to the menu: Enter leaves any page or notice; in an entry line, Esc first empties
    // it so that what the keys left there is not taken as an answer.
    for (int attempt = 0; attempt < 60 && t.running() && !t.wait_until(at_menu_entry, 500ms);
         ++attempt) {
        if (t.cursor_visible()) {
            t.send("\x1b");
            t.settle(150ms);
        }
        t.send("\r");
    }
    ASSERT_TRUE(t.running()) << "the random keys (seed " << seed << ") left the program in a "
                             << "report that ended it; screen:\n"
                             << t.screen_text();
    ASSERT_TRUE(at_menu_entry()) << t.screen_text();
    for (int attempt = 0; attempt < 5 && t.row(24) != answer_prompt; ++attempt) {
        t.send("\x1b");
        t.wait_until([&] { return t.row(24) == answer_prompt; }, 500ms);
    }
    ASSERT_EQ(t.row(24), answer_prompt) << t.screen_text();
    ASSERT_EQ(t.row(8), lubricants_title) << t.screen_text();
    t.send("30\r");
    const int status = t.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << describe(status) << "\n" << t.screen_text();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.row(25), "");
}

// Counts a text in a stream read in pieces.
class StreamCounter {
  public:
    explicit StreamCounter(std::string marker) : marker_(std::move(marker)) {}
    void take(std::string_view data) {
        std::string window = carry_;
        window += data;
        count_ += count_of(window, marker_);
        const std::size_t keep = std::min(window.size(), marker_.size() - 1);
        carry_ = window.substr(window.size() - keep);
    }
    std::size_t count() const { return count_; }

  private:
    std::string marker_;
    std::string carry_;
    std::size_t count_ = 0;
};

// QAVWORDS on two pipes: the test writes its answers and reads everything it prints.
class PipedProgram {
  public:
    PipedProgram() {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        child_ = launch(QAVWORDS_PATH, in[0], out[1], STDERR_FILENO);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        set_nonblocking(input_);
        set_nonblocking(output_);
    }
    ~PipedProgram() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        if (child_ > 0 && !reaped_) wait_for_exit(child_, 0ms);
    }
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    bool started() const { return child_ > 0; }
    // Writes `answers` while reading the output, until the prompt has been printed `prompts`
    // times in all; false when that did not happen in time.
    bool answer(std::string_view answers, std::size_t prompts, std::chrono::seconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!answers.empty() || prompts_.count() < prompts) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            pollfd p[2] = {{output_, POLLIN, 0}, {input_, POLLOUT, 0}};
            ::poll(p, answers.empty() ? 1 : 2, 50);
            if (!answers.empty() && (p[1].revents & (POLLOUT | POLLERR))) {
                const ssize_t n = ::write(input_, answers.data(), answers.size());
                if (n < 0 && errno != EAGAIN) return false;
                if (n > 0) answers.remove_prefix(static_cast<std::size_t>(n));
            }
            if (p[0].revents & (POLLIN | POLLHUP)) {
                if (!drain()) return false;
            }
        }
        return true;
    }
    // The program's peak resident set in KiB, or -1.
    long peak_rss() const {
        std::ifstream status("/proc/" + std::to_string(child_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
        return -1;
    }
    int finish(std::chrono::milliseconds limit) {
        reaped_ = true;  // also when it had to be killed
        return wait_for_exit(child_, limit, [&] { drain(); });
    }
    std::size_t count(std::string_view marker) const {
        for (const auto& [text, counter] : counters_)
            if (text == marker) return counter.count();
        return 0;
    }
    void watch(const std::string& marker) { counters_.emplace_back(marker, StreamCounter(marker)); }

  private:
    // False at the end of the output. A bounded take, so that a program that never stops
    // writing cannot hold the callers' deadlines.
    bool drain() {
        char buffer[65536];
        for (int reads = 0; reads < 64; ++reads) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EINTR;
            const std::string_view data(buffer, static_cast<std::size_t>(n));
            prompts_.take(data);
            for (auto& [text, counter] : counters_) counter.take(data);
        }
        return true;
    }

    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    StreamCounter prompts_{answer_prompt};
    std::vector<std::pair<std::string, StreamCounter>> counters_;
};

// One round through every kind of menu pass: a topic, the nothing-here notice, the
// invalid-answer notice, and the Screen Colors menu with two colour pairs and the way back.
constexpr std::string_view round_of_answers = "2\rx3\rx0\rx28\r5\r6\r29\r";
constexpr std::size_t passes_per_round = 7;  // the menus read seven answers
constexpr std::size_t rounds = 1000;         // a thousand topics, seven thousand menu passes

TEST_F(Faults, ThousandMenuPassesKeepTheirMemory) {
    SigpipeIgnored sigpipe_ignored;
    // What each round must have shown once, or more often.
    const std::vector<std::pair<std::string, std::size_t>> per_round = {
        {std::string(29, ' ') + "Past Tenses\r\n", 1},
        {"There is nothing in this section of QAV's Papertrove", 1},
        {"Try again please!", 1},
        {"Screen Colors MENU", 3},
        {"Lexplay MENU", 4},
    };
    struct Feeding {
        const char* what;
        bool read_ahead;
    };
    const Feeding feedings[] = {
        // As a user at the keys: each round answered once the last one's output came.
        {"round by round", false},
        // As from a file: the program never waits for input, and what it prints must still
        // go out as it goes rather than pile up.
        {"all answers waiting", true},
    };
    for (const Feeding& feeding : feedings) {
        SCOPED_TRACE(feeding.what);
        PipedProgram words;
        ASSERT_TRUE(words.started());
        for (const auto& [marker, n] : per_round) words.watch(marker);

        // The first round brings every path into use; after it the memory must stay put.
        ASSERT_TRUE(words.answer(round_of_answers, passes_per_round + 1));
        const long first = words.peak_rss();
        ASSERT_GT(first, 0);
        if (feeding.read_ahead) {
            std::string answers;
            for (std::size_t round = 2; round <= rounds; ++round) answers += round_of_answers;
            ASSERT_TRUE(words.answer(answers, passes_per_round * rounds + 1));
        } else {
            for (std::size_t round = 2; round <= rounds; ++round)
                ASSERT_TRUE(words.answer(round_of_answers, passes_per_round * round + 1))
                    << "round " << round;
        }
        const long last = words.peak_rss();
        ASSERT_TRUE(words.answer("30\r", passes_per_round * rounds + 1));
        const int status = words.finish(10s);
        ASSERT_TRUE(WIFEXITED(status)) << describe(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        for (const auto& [marker, n] : per_round)
            EXPECT_EQ(words.count(marker), n * rounds + (marker == "Lexplay MENU" ? 1 : 0))
                << marker;
        if (!address_sanitizer) {
            EXPECT_LE(last - first, 64) << "peak RSS " << first << " KiB after the first round, "
                                        << last << " KiB after " << rounds;
        }
    }
}

}  // namespace
}  // namespace qav
