#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;
using testing::same_settings;

constexpr std::string_view hit_any_key = "Hit any key to return to system";

// True when text is exactly lead + "XXXX:XXXX" (upper-case hex) + tail.
bool is_report(std::string_view text, std::string_view lead, std::string_view tail = "") {
    if (!text.starts_with(lead) || !text.ends_with(tail)) return false;
    text.remove_prefix(lead.size());
    text.remove_suffix(tail.size());
    if (text.size() != 9 || text[4] != ':') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i != 4 && !std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F'))
            return false;
    }
    return true;
}

// The first row for which `match` holds, or 0.
int find_row(const PtyTerminal& t, const std::function<bool(const std::string&)>& match) {
    for (int row = 1; row <= 25; ++row)
        if (match(t.row(row))) return row;
    return 0;
}

int row_containing(const PtyTerminal& t, std::string_view text) {
    return find_row(t, [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// A key typed during the pause before the wait is thrown away, so keep typing until the
// program takes one; returns the wait status.
int acknowledge(PtyTerminal& t) {
    for (int attempt = 1; attempt < 10; ++attempt) {
        t.send("x");
        if (const std::optional<int> status = t.exit_within(500ms)) return *status;
    }
    t.send("x");
    return t.wait_exit(500ms);  // the last try: it throws, saying so, if the program runs on
}

// The stub stands in for the main menu program; it writes down how it was started.
constexpr std::string_view recording_stub =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$0\" \"$@\" \"$QAV_HANDOVER\" > started.txt\n"
    "exit 42\n";

class Handover : public ::testing::Test {
  protected:
    void make_file(const std::string& name, std::string_view content, mode_t mode) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }
    std::string read_file(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // QAVWORDS in this test's directory, waiting in the entry line of its menu.
    std::unique_ptr<PtyTerminal> start_words(PtyTerminal::Options options = {}) {
        options.directory = dir_;
        auto t = std::make_unique<PtyTerminal>(QAVWORDS_PATH, options);
        EXPECT_TRUE(t->wait_until([&] { return row_containing(*t, "Your answer is") != 0; }))
            << t->screen_text();
        return t;
    }

    testing::TempDir temp_;
    const std::string dir_ = temp_.path();
};

TEST_F(Handover, StubTakesOverTheProcess) {
    for (const std::string name : {"QAVMAIN.EXE", "qavmain"}) {
        SCOPED_TRACE(name);
        make_file(name, recording_stub, 0755);
        PtyTerminal::Options options;
        options.arguments = {"first", "two words"};
        options.environment = {"QAV_HANDOVER=kept"};
        auto t = start_words(options);
        t->send("29\r");
        const int status = t->wait_exit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 42);
        EXPECT_EQ(read_file("started.txt"), dir_ + "/" + name + "\nfirst\ntwo words\nkept\n");
        EXPECT_TRUE(same_settings(t->settings(), t->settings_before()));
        std::filesystem::remove(dir_ + "/" + name);
        std::filesystem::remove(dir_ + "/started.txt");
    }
}

// The started program begins with the signal mask this one was given, not with the signals
// held for the ending. A shell clears its mask at start, so grep, started directly, reports it.
TEST_F(Handover, StartedProgramGetsTheCallersSignalMask) {
    make_file("QAVMAIN.EXE", "#!/usr/bin/env -S grep -h SigBlk /proc/self/status\n", 0755);
    auto t = start_words();
    t->send("29\r");
    const int status = t->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const auto mask = [](std::string_view line) {
        return line.substr(line.find_last_of(" \t") + 1);
    };
    std::string ours;
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("SigBlk:")) ours = mask(line);
    const int row = find_row(*t, [](const std::string& r) { return r.starts_with("SigBlk:"); });
    ASSERT_NE(row, 0) << t->screen_text();
    EXPECT_EQ(mask(t->row(row)), ours);
}

// Keys typed after the entry that hands over are the started program's, as they would be from
// a keyboard buffer: nothing reads them away before it starts.
TEST_F(Handover, KeysTypedAheadReachTheStartedProgram) {
    make_file("QAVMAIN.EXE",
              "#!/bin/sh\n"
              "IFS= read -r line\n"
              "printf '%s' \"$line\" > typed.txt\n",
              0755);
    auto t = start_words();
    t->send("29\rHELLO\n");
    const int status = t->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(read_file("typed.txt"), "HELLO");
}

TEST_F(Handover, RefusalIsReportedAndWaitsForAKey) {
    struct RefusalCase {
        const char* what;
        bool make_stub;
        mode_t mode;
        std::string_view message;
    };
    const RefusalCase cases[] = {
        {"missing", false, 0, "File not found"},
        {"not executable", true, 0644, "Path/File access error"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir_ + "/QAVMAIN.EXE");
        if (c.make_stub) make_file("QAVMAIN.EXE", recording_stub, c.mode);
        auto t = start_words();
        t->send("29\r");
        ASSERT_TRUE(t->wait_until([&] { return row_containing(*t, hit_any_key) != 0; }))
            << t->screen_text();
        const std::string lead = std::string(c.message) + " in module QAVWORDS at address ";
        const int report =
            find_row(*t, [&](const std::string& row) { return is_report(row, lead); });
        ASSERT_NE(report, 0) << t->screen_text();
        EXPECT_EQ(t->row(report - 2), "                             Your answer is  29");
        EXPECT_EQ(t->row(report - 1), "");
        EXPECT_EQ(t->row(report + 1), "");
        EXPECT_EQ(t->row(report + 2), hit_any_key);

        t->settle(300ms);
        EXPECT_TRUE(t->running()) << "ended without a key";
        const int status = acknowledge(*t);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // The line end after the key scrolls a report that stands at the bottom.
        EXPECT_EQ(t->cursor_row(), std::min(report + 3, 24));
        EXPECT_EQ(t->row(t->cursor_row() - 1), hit_any_key) << t->screen_text();
        EXPECT_EQ(t->cursor_column(), 1);
        EXPECT_TRUE(t->cursor_visible());
        EXPECT_TRUE(same_settings(t->settings(), t->settings_before()));
        EXPECT_EQ(read_file("started.txt"), "");
    }
}

TEST_F(Handover, BadFormatAfterLeavingEndsWith255) {
    std::string header = "MZ";
    header.resize(64, '\0');
    make_file("QAVMAIN.EXE", header, 0755);
    auto t = start_words();
    t->send("29\r");
    const int status = t->wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const int first = row_containing(*t, "run-time error R6006");
    ASSERT_NE(first, 0) << t->screen_text();
    EXPECT_EQ(t->row(first), "run-time error R6006");
    EXPECT_EQ(t->row(first + 1), "- bad format on exec");
    EXPECT_EQ(row_containing(*t, hit_any_key), 0);
    EXPECT_TRUE(same_settings(t->settings(), t->settings_before()));
}

TEST_F(Handover, RedirectedOutputGetsTheReportWithoutAWait) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string transcript = dir_ + "/transcript.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(dir_.c_str()) != 0) _exit(126);
        dup2(input[0], STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        close(input[0]);
        close(input[1]);
        close(out);
        execl(QAVWORDS_PATH, QAVWORDS_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    // The input stays open: a wait for a key would keep the program running.
    ASSERT_EQ(write(input[1], "29\r", 3), 3);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 500 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(10ms);
    }
    close(input[1]);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "still running: it waited for a key";
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string text = read_file("transcript.txt");
    const std::size_t report = text.rfind("\r\nFile not found");
    ASSERT_NE(report, std::string::npos) << text;
    EXPECT_TRUE(is_report(std::string_view(text).substr(report),
                          "\r\nFile not found in module QAVWORDS at address ", "\r\n"))
        << text.substr(report);
    EXPECT_EQ(text.find(hit_any_key), std::string::npos);
}

TEST_F(Handover, EndingSignalRestoresTheTerminalAndEndsByThatSignal) {
    struct Waiting {
        const char* program;
        const char* shown;  // on the screen once the program waits
    };
    const Waiting waits[] = {
        {QAVLUBES_PATH, "Please press any key to continue."},  // its first page footer
        {QAVWORDS_PATH, "Your answer is"},                     // the menu's entry line
    };
    for (const Waiting& w : waits) {
        for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(w.program) + " " + strsignal(signal_number));
            PtyTerminal::Options options;
            options.directory = dir_;  // where a core file would go
            PtyTerminal t(w.program, options);
            ASSERT_TRUE(t.wait_until([&] { return row_containing(t, w.shown) != 0; }))
                << t.screen_text();
            t.settle(50ms);
            const std::size_t before_signal = t.raw_output().size();
            t.signal(signal_number);
            const int status = t.wait_exit();
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), signal_number);
            EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
            // The cursor shown, pointer reports off, then keypad-transmit mode off as
            // xterm-256color's rmkx says.
            EXPECT_TRUE(t.raw_output()
                            .substr(before_signal)
                            .ends_with("\x1b[?25h\x1b[?1006l\x1b[?1000l\x1b[?1l\x1b>"));
            EXPECT_TRUE(t.emulator().keypad_touched());
            EXPECT_FALSE(t.emulator().keypad_transmit());
            EXPECT_TRUE(t.emulator().pointer_touched());
            EXPECT_FALSE(t.emulator().pointer_reports());
        }
    }
}

}  // namespace
}  // namespace qav
