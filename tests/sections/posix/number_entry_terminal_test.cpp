// The entry line of a built program in a pseudo-terminal: the cursor's shape and place, and a
// pasted burst that wraps.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "framework/menu.h"
#include "tests/support/pty_terminal.h"

namespace qav {
namespace {

using testing::PtyTerminal;

// The menus' prompt: the typed text starts in column 46.
const std::string prompt(answer_prompt);

// Digits in a repeating pattern, so a misplaced wrap shows as a shifted row.
std::string pattern(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + i % 10);
    return text;
}

// The built program in a pseudo-terminal: its menu waits in the entry line right away.
class NumberEntryTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(terminal.wait_until([&] {
            return terminal.row(24) == "                             Your answer is" &&
                   terminal.cursor_visible();
        })) << terminal.screen_text();
    }

    PtyTerminal terminal{QAVWORDS_PATH};
};

constexpr int underline = 2;  // the emulator's shape numbers
constexpr int block = 1;

TEST_F(NumberEntryTerminal, CursorShowsTheModeAtTheEditingPosition) {
    EXPECT_EQ(terminal.cursor_row(), 24);
    EXPECT_EQ(terminal.cursor_column(), 46);
    EXPECT_EQ(terminal.cursor_shape(), underline);
    terminal.send("\x1b[2~");  // Ins
    EXPECT_TRUE(terminal.wait_until([&] { return terminal.cursor_shape() == block; }));
    terminal.send("7");
    EXPECT_TRUE(terminal.wait_until([&] { return terminal.cursor_column() == 47; }));
    EXPECT_EQ(terminal.cursor_shape(), block);
    terminal.send("\x1b[D");  // Left ends insert mode
    EXPECT_TRUE(terminal.wait_until(
        [&] { return terminal.cursor_shape() == underline && terminal.cursor_column() == 46; }));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.row(24), prompt + "7");
}

TEST_F(NumberEntryTerminal, PastedBurstWrapsAndBreakEndsCleanly) {
    const std::string burst = pattern(200);
    terminal.send(burst);
    // 35 characters behind the prompt, 80, 80 and 5: the viewport scrolls three times.
    ASSERT_TRUE(terminal.wait_for_row(24, burst.substr(195))) << terminal.screen_text();
    EXPECT_EQ(terminal.row(21), prompt + burst.substr(0, 35));
    EXPECT_EQ(terminal.row(22), burst.substr(35, 80));
    EXPECT_EQ(terminal.row(23), burst.substr(115, 80));
    EXPECT_EQ(terminal.cursor_row(), 24);
    EXPECT_EQ(terminal.cursor_column(), 6);

    terminal.send("\x03");
    ASSERT_TRUE(terminal.wait_for_row(24, "Hit any key to return to system"))
        << terminal.screen_text();
    EXPECT_EQ(terminal.row(23), burst.substr(195) + "*Break*");
    // Keys that come during the short pause before the question are thrown away, so keep
    // pressing until one is taken.
    for (int i = 0; i < 50 && terminal.running(); ++i) {
        terminal.send("x");
        terminal.settle(std::chrono::milliseconds(100));
    }
    const int status = terminal.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(testing::same_settings(terminal.settings(), terminal.settings_before()));
    EXPECT_TRUE(terminal.cursor_visible());
}

}  // namespace
}  // namespace qav
