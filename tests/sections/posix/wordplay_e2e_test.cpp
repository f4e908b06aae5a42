// QAVWORDS as a user meets it: in a pseudo-terminal read back through a terminal emulator, and
// with its standard streams redirected.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/screen_expect.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// clang-format off
const Lines word_play_menu = {
    text("         QAV's Papertrove                      Lexplay MENU"),
    text(std::string(72, '=')),
    text(" 1. Homnyms"),
    text(" 2. Past Tenses"),
    blank, blank, blank, blank,
    text("                                                      27. Kid's Ideas"),
    text("                                                      28. Screen Colors"),
    text("                                                      29. Main Menu"),
    text("                                                      30. Exit to DOS"),
};
// In each entry the first number is the foreground and the second the background: choosing 2,
// "Color 0, 1", must give colour 0 on colour 1.
const Lines screen_colors_menu = {
    text("     If the screen becomes unreadable, just hit another number and enter."), blank,
    text("                     QAV's Anthologium   Screen Colors MENU"),
    text(std::string(72, '=')),
    text(" 1. Color 1, 0           11. Color 5, 0               21. Color 4, 7"),
    text(" 2. Color 0, 1           12. Color 0, 5               22. Color 7, 4"),
    text(" 3. Color 0, 2           13. Color 6, 0               23. Color 5, 7"),
    text(" 4  Color 2, 0           14. Color 0, 6               24. Color 7, 5"),
    text(" 5. Color 0, 7           15. Color 1, 7               25. Color 6, 7"),
    text(" 6. Color 7, 0           16. Color 7, 1               26. Color 7, 6"),
    text(" 7. Color 0, 8           17. Color 2, 7               27. Color 8, 7"),
    text(" 8. Color 8, 0           18. Color 7, 2               28. Color 7, 8"),
    text(" 9. Color 0, 9           19. Colo3 3, 7               29. Lex Play Menu"),
    text("10. Color 9, 0           20. Color 7, 3               30. Exit to DOS"),
};
const Lines past_tenses = {
    text("                             Past Tenses"), blank,
    shape(9, 69), shape(9, 28), shape(9, 30),
};
// clang-format on

const Screen word_play_screen = at_prompt(menu(word_play_menu));
// Built from the menu lines at start-up, and objects in one source file are initialised in the
// order they are defined, so this must stay below them.
const Screen screen_colors_screen = at_prompt(menu(screen_colors_menu));

// Drives the program in two separate ways: start() opens a terminal that the test types into and
// watches through shows_in(), while run_redirected() takes all its keys up front and leaves the
// result in output(). GoogleTest builds a new fixture for each test, so neither the terminal nor
// the output carries over.
class WordplayEndToEnd : public ::testing::Test {
  protected:
    // A second call in the same test replaces the terminal; the new one is constructed before the
    // old one is destroyed.
    void start(PtyTerminal::Options options = {}) {
        term_ = std::make_unique<PtyTerminal>(QAVWORDS_PATH, std::move(options));
    }
    // Needs an earlier start(): until then the pointer is null.
    PtyTerminal& term() { return *term_; }
    // Waits until the terminal shows `screen` with every cell in one colour pair.
    ::testing::AssertionResult shows_in(const Screen& screen, int fg, int bg) {
        // Text and colours are tested in the same poll, so a right screen still in the old colours
        // doesn't pass.
        if (term_->wait_until(
                [&] {
                    return difference(*term_, screen).empty() &&
                           colour_difference(*term_, fg, bg).empty();
                },
                3s))
            return ::testing::AssertionSuccess();
        // The differences are worked out afresh after the timeout, so both can be empty if the
        // screen came right just too late.
        return ::testing::AssertionFailure() << difference(*term_, screen) << " / "
                                             << colour_difference(*term_, fg, bg) << "\nscreen:\n"
                                             << term_->screen_text();
    }
    int run_redirected(const std::string& keys) { return redirected_.run(QAVWORDS_PATH, keys); }
    const std::string& output() const { return redirected_.output(); }

  private:
    std::unique_ptr<PtyTerminal> term_;
    RedirectedRun redirected_;
};

TEST_F(WordplayEndToEnd, ColourPairStaysForEveryLaterScreenUntilTheNextOne) {
    // The screen is held by pointer, so whatever it points to must outlive the table.
    struct Step {
        const char* keys;
        const Screen* screen;
        int fg;
        int bg;
    };
    const Screen past_tenses_screen = at_footer(past_tenses);
    // Neighbouring steps differ in screen or colours, so the frame left by one step can't satisfy
    // the next. Keep that when adding steps: 2 and 1 both stay on the colours menu, and only the
    // change from 0 on 1 to 1 on 0 shows that the second was acted on.
    const Step steps[] = {
        {"", &word_play_screen, 7, 0},  // no opening pages: the menu at once
        {"28\r", &screen_colors_screen, 7, 0},
        {"2\r", &screen_colors_screen, 0, 1},
        {"1\r", &screen_colors_screen, 1, 0},
        {"29\r", &word_play_screen, 1, 0},
        {"2\r", &past_tenses_screen, 1, 0},
        {" ", &word_play_screen, 1, 0},
        {"28\r", &screen_colors_screen, 1, 0},
        {"7\r", &screen_colors_screen, 0, 0},  // a background of 8 shows as 0: black on black
        {"6\r", &screen_colors_screen, 7, 0},
    };
    start();
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("after \"") + step.keys + "\"");
        term().send(step.keys);
        // Stops at the first mismatch, since later keys would go to the wrong screen.
        ASSERT_TRUE(shows_in(*step.screen, step.fg, step.bg));
    }
    term().send("30\r");
    const int status = term().wait_exit(3s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(testing::same_settings(term().settings(), term().settings_before()));
}

TEST_F(WordplayEndToEnd, TrueColourTerminalShowsBrownAsItsOwnColour) {
    for (const char* setting : {"COLORTERM=truecolor", "COLORTERM=24bit"}) {
        SCOPED_TRACE(setting);
        PtyTerminal::Options options;
        options.environment = {setting};
        start(options);
        // Keys sent before the program has put the terminal in raw mode would be cooked.
        ASSERT_TRUE(shows_in(word_play_screen, 7, 0));
        term().send("28\r13\r");
        ASSERT_TRUE(shows_in(screen_colors_screen, 6, 0));
        // Row 8 column 22 is the "Q" of the menu's title.
        EXPECT_EQ(term().foreground_rgb(8, 22), 0xAA5500u);
    }
}

TEST_F(WordplayEndToEnd, RedirectedRunShowsOnePageForEveryFooter) {
    const std::string homonym_keys(53, 'x');
    // 1 and its 53 pages, 2, 27 and its two pages, 3, 26, 0, the colours menu and back, exit.
    ASSERT_EQ(run_redirected(R"(1\r)" + homonym_keys + R"(2\rx27\rxx3\rx26\rx0\rx28\r29\r30\r)"),
              0);
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = output().find(what); at != std::string::npos;
             at = output().find(what, at + 1))
            ++n;
        return n;
    };
    // In key order: 53 homonym pages, one for entry 2, two for 27, and one each for 3, 26 and 0.
    EXPECT_EQ(count("Please press any key to continue."), 53u + 1 + 2 + 1 + 1 + 1);
    // Once at the start, then once after each of 1, 2, 27, 3, 26, 0 and the return by 29: 1 + 7 =
    // 8.
    EXPECT_EQ(count("Lexplay MENU"), 8u);
    EXPECT_EQ(count("Screen Colors MENU"), 1u);
}

}  // namespace
}  // namespace qav
