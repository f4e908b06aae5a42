#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "tests/support/pty_terminal.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;
using testing::same_settings;

constexpr const char* banner_row = "                       Welcome to QAV's Papertrove";

// A stop request gives the terminal back; whether the stop happens (a shell's job) or not
// (here the program leads its own session, whose stops the kernel ignores), the program goes
// on in raw mode with its screen painted again. A continue after a stop repaints too.
TEST(JobControl, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    PtyTerminal t(QAVLUBES_PATH);
    ASSERT_TRUE(t.wait_for_row(7, banner_row));
    ASSERT_FALSE(same_settings(t.settings(), t.settings_before()));  // raw while it runs

    const std::size_t before_stop = t.bytes_received();
    t.signal(SIGTSTP);
    ASSERT_TRUE(t.wait_until([&] {
        return t.raw_output().find("\x1b[2J", before_stop) != std::string::npos;
    })) << "no repaint after the stop request";
    EXPECT_NE(t.raw_output().find("\x1b[?25h", before_stop), std::string::npos)
        << "the cursor was not given back";
    ASSERT_TRUE(t.wait_for_row(7, banner_row));
    EXPECT_FALSE(same_settings(t.settings(), t.settings_before()));
    EXPECT_FALSE(t.cursor_visible());  // hidden again by the repaint

    const std::size_t before_continue = t.bytes_received();
    t.signal(SIGCONT);
    ASSERT_TRUE(t.wait_until(
        [&] { return t.raw_output().find("\x1b[2J", before_continue) != std::string::npos; }));
    t.send("x");  // the program still takes keys
    ASSERT_TRUE(t.wait_until([&] { return t.row(7) != banner_row; }));
    t.signal(SIGTERM);
    const int status = t.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
}

}  // namespace
}  // namespace qav
