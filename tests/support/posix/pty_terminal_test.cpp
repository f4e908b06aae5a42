// The pseudo-terminal's own waits: each ends by its deadline and says what it waited for, so a
// program that stops reading or never ends fails a test in seconds instead of hanging it.
#include "tests/support/pty_terminal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

namespace qav::testing {
namespace {

using namespace std::chrono_literals;

// More than any terminal's input queue holds.
const std::string flood(1 << 20, 'x');

PtyTerminal::Options via_shell(std::string script) {
    PtyTerminal::Options options;
    options.arguments = {"-c", std::move(script)};
    return options;
}

TEST(PtyTerminalWaits, TypingToAProgramThatReadsNothingFailsByTheDeadline) {
    // In raw mode, as the programs keep their terminal; in canonical mode the line discipline
    // throws away what overflows a line, so whether the queue ever holds back depends on how
    // fast it gets to run.
    PtyTerminal t("/bin/sh", via_shell("stty raw -echo; echo ready; exec sleep 30"));
    ASSERT_TRUE(t.wait_until([&] { return t.raw_output().find("ready") != std::string::npos; }))
        << "the shell did not set raw mode";
    const auto start = std::chrono::steady_clock::now();
    try {
        t.send(flood, 300ms);
        FAIL() << "a full input queue was not noticed";
    } catch (const WaitTimedOut& e) {
        EXPECT_NE(
            std::string(e.what()).find("typed bytes (the input queue stayed full) within 300 ms"),
            std::string::npos)
            << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(t.running());
}

TEST(PtyTerminalWaits, TypingAfterTheProgramEndedDropsWhatDoesNotFit) {
    // The known hang: keys typed while the program ends, its input queue full and nobody left
    // to read it. In raw mode the queue holds back the writer (a canonical-mode line that
    // overflows is cut short instead).
    PtyTerminal t("/bin/sh", via_shell("stty raw -echo; exit 3"));
    const int status = t.wait_exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const auto start = std::chrono::steady_clock::now();
    t.send(flood, 10s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_GT(t.dropped_bytes(), 0u);
    EXPECT_LT(t.dropped_bytes(), flood.size());
}

TEST(PtyTerminalWaits, WaitingForAnEndThatDoesNotComeFailsSayingSo) {
    PtyTerminal t("/bin/sh", via_shell("exec sleep 30"));
    EXPECT_EQ(t.exit_within(100ms), std::nullopt);
    try {
        t.wait_exit(200ms);
        FAIL() << "the wait returned while the program ran";
    } catch (const WaitTimedOut& e) {
        EXPECT_NE(std::string(e.what()).find("sh: did not end within 200 ms"), std::string::npos)
            << e.what();
    }
}

TEST(PtyTerminalWaits, WritingToAPipeNobodyReadsFailsByTheDeadline) {
    PtyTerminal::Options options = via_shell("exec sleep 30");
    options.input_from_pipe = true;
    PtyTerminal t("/bin/sh", options);
    EXPECT_THROW(t.send_to_pipe(flood, 300ms), WaitTimedOut);
}

TEST(PtyTerminalWaits, AProgramThatNeverStopsWritingCannotHoldASettle) {
    PtyTerminal t("/bin/sh", via_shell("exec yes"));
    const auto start = std::chrono::steady_clock::now();
    t.settle(200ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_GT(t.bytes_received(), 0u);
}

}  // namespace
}  // namespace qav::testing
