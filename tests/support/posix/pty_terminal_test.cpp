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

// What a test sees of a program's blocked call holds under an emulator too, where the kernel
// names the emulator's host calls.
TEST(PtyTerminalCalls, ABlockedWriteIsToldFromOtherWaits) {
    PtyTerminal writer("/bin/sh", via_shell("exec yes"));
    writer.set_reading(false);
    EXPECT_TRUE(writer.wait_until([&] { return blocked_in_write(writer.pid(), 1); }))
        << "a program writing to a terminal nobody reads was not seen blocked in write";
    PtyTerminal sleeper("/bin/sh", via_shell("echo ready; exec sleep 30"));
    ASSERT_TRUE(sleeper.wait_until([&] { return sleeper.raw_output() == "ready\r\n"; }));
    sleeper.settle(100ms);
    EXPECT_FALSE(blocked_in_write(sleeper.pid(), 1));
}

// qemu-user's line after a program's death by a core-dumping signal is no output of the
// program's: the kit drops it, whole or with its end in a later read, and nothing else.
TEST(PtyTerminalOutput, TheEmulatorsDeathNoteIsDropped) {
    const char* note = "qemu: uncaught target signal 3 (Quit) - core dumped";
    for (const std::string& script :
         {std::string("printf 'ready\\n%s\\n' '") + note + "'",
          std::string("printf 'ready\\nqemu: uncaught target signal 3'; sleep 0.3; printf ' (Quit)"
                      " - core dumped\\n'")}) {
        SCOPED_TRACE(script);
        PtyTerminal t("/bin/sh", via_shell(script));
        t.wait_exit();
        EXPECT_EQ(t.raw_output(), "ready\r\n");
        EXPECT_EQ(t.cursor_row(), 2);
        EXPECT_EQ(t.cursor_column(), 1);
    }
    PtyTerminal other("/bin/sh", via_shell("echo 'qemu: caught nothing'"));
    other.wait_exit();
    EXPECT_EQ(other.raw_output(), "qemu: caught nothing\r\n");
}

}  // namespace
}  // namespace qav::testing
