#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/pty_terminal.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;
using testing::same_settings;

const std::string menu_title = "         QAV's Papertrove                      Lexplay MENU";
const std::string homonym_heading = "                 Homynyms (Words that sound the same)";

int ended_by(PtyTerminal& t, int signal_number) {
    t.signal(signal_number);
    const int status = t.wait_exit();
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// Keys from a pipe, the screen on a terminal: the terminal must still neither echo nor add
// carriage returns to the frames, and gets its settings back at the end.
TEST(TerminalRestore, PipedKeysStillDrawExactlyOnTheTerminal) {
    PtyTerminal::Options options;
    options.input_from_pipe = true;
    PtyTerminal t(QAVWORDS_PATH, options);
    ASSERT_TRUE(t.wait_for_row(8, menu_title)) << t.screen_text();
    EXPECT_FALSE(same_settings(t.settings(), t.settings_before()));
    t.send_to_pipe("1\r");
    ASSERT_TRUE(t.wait_for_row(16, homonym_heading)) << t.screen_text();
    for (int row = 1; row <= 15; ++row) EXPECT_EQ(t.row(row), "") << "row " << row;
    EXPECT_EQ(t.row(18).find_first_not_of(' '), 17u) << t.row(18);
    const std::size_t before = t.bytes_received();
    EXPECT_EQ(ended_by(t, SIGTERM), SIGTERM);
    EXPECT_NE(t.raw_output().find("\x1b[?25h", before), std::string::npos);
    EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
}

// A signal ends the screen as the exit entry would: the key-label row gone, the cursor shown
// where it stood.
TEST(TerminalRestore, SignalEndingRemovesTheLabelRowAndLeavesTheCursorInPlace) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(signal_number);
        PtyTerminal t(QAVWORDS_PATH);
        ASSERT_TRUE(t.wait_for_row(8, menu_title));
        t.send("12\x14");  // two digits, then Ctrl+T
        ASSERT_TRUE(t.wait_until([&] { return t.row(25).rfind("1       2", 0) == 0; }))
            << t.screen_text();
        EXPECT_EQ(ended_by(t, signal_number), signal_number);
        EXPECT_EQ(t.row(25), "");
        EXPECT_TRUE(t.cursor_visible());
        EXPECT_EQ(t.cursor_row(), 24);
        EXPECT_EQ(t.cursor_column(), 48);
        EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
    }
}

// What the caller chose to ignore stays ignored (nohup, trap '').
TEST(TerminalRestore, IgnoredSignalsStayIgnored) {
    PtyTerminal::Options options;
    options.arguments = {"-c", std::string("trap '' HUP INT; exec '") + QAVWORDS_PATH + "'"};
    PtyTerminal t("/bin/sh", options);
    ASSERT_TRUE(t.wait_for_row(8, menu_title)) << t.screen_text();
    t.signal(SIGHUP);
    t.signal(SIGINT);
    t.send("2\r");  // still running: it shows the past tenses page
    ASSERT_TRUE(t.wait_for_row(16, "                             Past Tenses")) << t.screen_text();
    EXPECT_EQ(ended_by(t, SIGTERM), SIGTERM);
    EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
}

// Below 80 x 25 the notice stands alone, redrawn for each new size, and an ending leaves the
// shell a fresh line under it. The keys come from a pipe: typed keys would be thrown away.
TEST(TerminalRestore, TooSmallNoticeFollowsTheSizeAndEndsOnANewLine) {
    const std::string notice = "Please make this window at least 80 x 25.";
    PtyTerminal::Options options;
    options.rows = 20;
    options.columns = 30;
    options.input_from_pipe = true;
    PtyTerminal t(QAVLUBES_PATH, options);
    ASSERT_TRUE(t.wait_for_row(1, notice.substr(0, 30))) << t.screen_text();
    t.resize(20, 60);
    ASSERT_TRUE(t.wait_for_row(1, notice)) << t.screen_text();
    for (int row = 2; row <= 20; ++row) EXPECT_EQ(t.row(row), "") << row;
    EXPECT_FALSE(t.cursor_visible());
    t.send_to_pipe("xxx");
    t.settle();
    t.send_to_pipe("30\r");
    const int status = t.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(t.cursor_row(), 2);
    EXPECT_EQ(t.cursor_column(), 1);
    EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
}

// Keys typed while the notice shows would act on a screen nobody sees: they are thrown away,
// and the screen takes keys again once it is back.
TEST(TerminalRestore, KeysTypedUnderTheNoticeAreThrownAway) {
    const std::string notice = "Please make this window at least 80 x 25.";
    {
        SCOPED_TRACE("started too narrow, the opening pages and the exit typed blind");
        PtyTerminal::Options options;
        options.columns = 79;
        PtyTerminal t(QAVLUBES_PATH, options);
        ASSERT_TRUE(t.wait_for_row(1, notice)) << t.screen_text();
        t.send("\r\r\r30\r");
        t.settle(300ms);
        ASSERT_TRUE(t.running());
        t.resize(25, 80);
        ASSERT_TRUE(t.wait_for_row(7, "                       Welcome to QAV's Papertrove"))
            << t.screen_text();
        t.send("x");
        EXPECT_TRUE(t.wait_until([&] { return t.row(7).find("Welcome") == std::string::npos; }))
            << t.screen_text();
    }
    {
        SCOPED_TRACE("shrunk at the menu, an answer typed blind");
        PtyTerminal t(QAVWORDS_PATH);
        const std::string prompt = "                             Your answer is";
        ASSERT_TRUE(t.wait_for_row(24, prompt)) << t.screen_text();
        t.resize(24, 80);
        ASSERT_TRUE(t.wait_for_row(1, notice)) << t.screen_text();
        t.send("30\r");
        t.settle(300ms);
        ASSERT_TRUE(t.running());
        t.resize(25, 80);
        ASSERT_TRUE(t.wait_for_row(8, menu_title)) << t.screen_text();
        EXPECT_EQ(t.row(24), prompt) << "the typed answer reached the entry line";
        t.send("30\r");
        const int status = t.wait_exit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A terminal that stopped reading cannot hold an ending: the signal still ends the program at
// once, the settings are given back, and the screen's ending is the last thing the terminal
// reads when it takes output again.
TEST(TerminalRestore, StalledTerminalCannotHoldAnEnding) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        PtyTerminal t(QAVWORDS_PATH);
        ASSERT_TRUE(t.wait_for_row(8, menu_title));
        t.set_reading(false);
        // Full repaints, one per size change, until a frame's write waits for the reader.
        const auto in_write = [&] { return testing::blocked_in_write(t.pid(), STDOUT_FILENO); };
        for (int n = 0; n < 400 && !in_write(); ++n) {
            t.resize(25 + n % 2, 80);
            t.settle(10ms);
        }
        t.settle(200ms);
        ASSERT_TRUE(in_write()) << "the output never stalled";

        const auto sent = std::chrono::steady_clock::now();
        t.signal(signal_number);
        const int status = t.wait_exit(5s);
        ASSERT_NE(status, -1) << "the stalled output held the ending";
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));

        t.set_reading(true);
        t.settle();
        // The ending, which opens with CAN, came out whole, and no frame after it.
        const std::string& raw = t.raw_output();
        const std::size_t ending = raw.rfind('\x18');
        ASSERT_NE(ending, std::string::npos);
        // xterm-256color's reset: attributes, its Se for the entry line's cursor, the cursor shown.
        EXPECT_NE(raw.find("\x1b[0m\x1b[2 q\x1b[?25h", ending), std::string::npos);
        EXPECT_EQ(raw.find("\x1b[2J", ending), std::string::npos);
        EXPECT_TRUE(t.cursor_visible());
        EXPECT_EQ(t.cursor_row(), 24);
    }
}

// Keys typed ahead of the exit are acted on under the settings given back, where Ctrl+\ (byte
// 28) raises SIGQUIT and the terminal drops the output it still holds. The program must still end
// with its own exit code, and its screen ending must reach the terminal.
TEST(TerminalRestore, SignalKeysTypedAheadOfTheExitNeitherEndItNorEatTheEnding) {
    // The keys race the exit, so each attempt may or may not land in the moment that matters.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        PtyTerminal t(QAVWORDS_PATH);
        ASSERT_TRUE(t.wait_for_row(24, "                             Your answer is"));
        t.set_reading(false);  // the ending waits in the terminal's queue meanwhile
        t.send("30\r");
        const auto limit = std::chrono::steady_clock::now() + 3s;
        while (t.running() && std::chrono::steady_clock::now() < limit) t.send("\x1c");
        const int status = t.wait_exit();
        t.set_reading(true);
        t.settle();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
        EXPECT_TRUE(t.cursor_visible());
        EXPECT_EQ(t.cursor_shape(), 1) << "the entry line's cursor shape was left";
    }
}

TEST(TerminalRestore, SignalIntoATranscriptWritesNoTerminalCodes) {
    char pattern[] = "/tmp/qav_transcript_XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    PtyTerminal::Options options;
    options.output_path = pattern;
    PtyTerminal t(QAVWORDS_PATH, options);
    auto transcript = [&] {
        std::ifstream in(pattern, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The transcript is written when the program waits for the answer.
    ASSERT_TRUE(
        t.wait_until([&] { return transcript().find("Your answer is") != std::string::npos; }));
    EXPECT_EQ(ended_by(t, SIGTERM), SIGTERM);
    EXPECT_EQ(transcript().find('\x1b'), std::string::npos);
    EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
    ::unlink(pattern);
}

}  // namespace
}  // namespace qav
