// QAVLUBES as a user meets it: in a pseudo-terminal read back through a terminal emulator, and
// with its standard streams redirected.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/screen_expect.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// clang-format off
const Lines banner = {
    text("                       Welcome to QAV's Papertrove"), blank,
    text("            A Monthly Magazine Filled With Useful Information"), blank,
    shape(25, 48), blank, blank,
    text("                    Volume 1, No. 1       January 1994"), blank, blank,
    shape(28, 45), shape(28, 46), blank,
    shape(20, 55), shape(29, 47),
};
// The closing blank is a row of the page too. The redirected transcript is compared line by line
// and by total, so an entry dropped here would shift everything after it.
const Lines first_notice = {
    shape(8, 64), shape(8, 61), shape(8, 63), blank,
    shape(11, 62), blank,
    shape(8, 70), shape(8, 69), shape(8, 68), shape(8, 70), shape(8, 70), shape(8, 73),
    shape(8, 68), shape(8, 63), shape(8, 19), blank,
};
const Lines second_notice = {
    shape(8, 62), shape(8, 65), shape(8, 64), shape(8, 55), blank,
    shape(8, 70), shape(8, 57),
    shape(43, 57), shape(43, 61), shape(43, 61),
};
// Item 1 fills its 25 columns exactly, so "11." follows it without a space. Numbers 17 to 28 are
// not listed, and the notice test relies on that gap.
const Lines lubricants_menu = {
    text("    QAV's Papertrove                                  Oxbree MENU"),
    text(std::string(72, '=')),
    text(" 1. History of Synthetics11. Lifetime Air Filters"),
    text(" 2. Use Less Gas         12. History of Oxbree"),
    text(" 3. Grease               13. 2-Cycle Oil"),
    text(" 4. More than Oil        14. Engine Flush"),
    text(" 5. Not in oil Business  15. When NOT to use Oxbree"),
    text(" 6. Oxbree, Cold Weather 16. Relationship with Oxbree"),
    text(" 7. Oxbree, Hot Weather"),
    text(" 8. Becoming Involved"),
    text(" 9. Change Oil Less!                                  29. Main Menu"),
    text("10. Better Oil Filters                                30. Exit to DOS"),
};
const Lines nothing_here = {
    text("             There is nothing in this section of QAV's Papertrove"),
    text("                               in this issue."), blank,
    text("                 Watch future issues of QAV's Papertrove for"),
    text("                         articles on this topic."),
};
// The odd spacing in "I 'm" is part of the expected text; tidying it here would make the
// comparison fail.
const Lines invalid_answer = {
    text("                         You entered an answer I can't"),
    text("                         understand. I 'm just a dumb"),
    text("                         computer. You have to enter"),
    text("                         one of the numbers I asked for."), blank,
    text("                              Try again please!"),
};
// clang-format on

const Screen menu_screen = at_prompt(menu(lubricants_menu));

// Terminal tests must call start() before term() or to_menu(), because term_ is null until then.
// Redirected tests skip start() and read output() after run_redirected().
class LubricantsEndToEnd : public ::testing::Test {
  protected:
    void start(PtyTerminal::Options options = {}) {
        term_ = std::make_unique<PtyTerminal>(QAVLUBES_PATH, std::move(options));
    }
    ::testing::AssertionResult to_menu() {
        // Each key is sent only once its page stands at the footer, so a failure names the page
        // that did not appear. The first mismatch ends the walk and is returned with its message.
        for (const Lines* opening : {&banner, &first_notice, &second_notice}) {
            if (auto shown = shows(*term_, at_footer(*opening)); !shown) return shown;
            term_->send(" ");
        }
        return shows(*term_, menu_screen);
    }
    PtyTerminal& term() { return *term_; }

    // The callers pass raw strings, so "\r" arrives here as a backslash and an r, not as a
    // carriage return.
    int run_redirected(const std::string& keys) { return redirected_.run(QAVLUBES_PATH, keys); }
    const std::string& output() const { return redirected_.output(); }

  private:
    std::unique_ptr<PtyTerminal> term_;
    RedirectedRun redirected_;
};

TEST_F(LubricantsEndToEnd, OpeningPagesThenMenuStandOnTheirRowsInLightGreyOnBlack) {
    start();
    // The pages are walked here rather than through to_menu() because the colours must be checked
    // before the key leaves each page.
    for (const Lines* opening : {&banner, &first_notice, &second_notice}) {
        ASSERT_TRUE(shows(term(), at_footer(*opening)));
        EXPECT_EQ(colour_difference(term(), 7, 0), "");
        term().send(" ");
    }
    ASSERT_TRUE(shows(term(), menu_screen));
    EXPECT_EQ(colour_difference(term(), 7, 0), "");
}

TEST_F(LubricantsEndToEnd, NoticesReturnToTheSameMenu) {
    struct Case {
        const char* answer;
        const Lines* notice;
    };
    // 17 and 28 are the two ends of the unlisted range and get the empty-section notice. 0 and 31
    // lie just outside 1 to 30, and -5 shows that a negative number is refused as an answer, not
    // as bad input.
    const Case cases[] = {{"17", &nothing_here},
                          {"28", &nothing_here},
                          {"0", &invalid_answer},
                          {"31", &invalid_answer},
                          {"-5", &invalid_answer}};
    start();
    ASSERT_TRUE(to_menu());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        term().send(std::string(c.answer) + "\r");
        ASSERT_TRUE(shows(term(), at_footer(*c.notice)));
        term().send(" ");
        // Waiting for the menu here makes sure the next answer is typed into the entry line, not
        // into the notice.
        ASSERT_TRUE(shows(term(), menu_screen));
    }
}

TEST_F(LubricantsEndToEnd, BecomingInvolvedTakesThirteenKeys) {
    start();
    ASSERT_TRUE(to_menu());
    term().send("8\r");
    // A new page counts only when the cursor is hidden, the text differs from `before` and some
    // row matches the footer. Without the comparison, the old page's footer would satisfy the wait
    // at once.
    const auto at_new_footer = [&](const std::string& before) {
        return term().wait_until(
            [&] {
                if (term().cursor_visible() || term().screen_text() == before) return false;
                for (int r = 1; r <= 25; ++r)
                    if (matches(footer, term().row(r))) return true;
                return false;
            },
            3s);
    };
    ASSERT_TRUE(at_new_footer(term().screen_text())) << term().screen_text();
    // Twelve keys here lead from the first page to the thirteenth; the thirteenth key, after the
    // loop, must bring back the menu.
    for (int key = 1; key < 13; ++key) {
        SCOPED_TRACE("after key " + std::to_string(key));
        // Taken before the key is sent, so that the new page is not compared with itself.
        const std::string before = term().screen_text();
        term().send(" ");
        ASSERT_TRUE(at_new_footer(before)) << term().screen_text();
    }
    term().send(" ");
    EXPECT_TRUE(shows(term(), menu_screen));
}

TEST_F(LubricantsEndToEnd, NonNumberIsRefusedAndAskedForAgain) {
    start();
    ASSERT_TRUE(to_menu());
    term().send("abc\r");
    const Lines refused =
        menu(lubricants_menu) + Lines{text(answer_prompt + "abc"), blank, text("Redo from start")};
    ASSERT_TRUE(shows(term(), at_prompt(refused)));
    // Getting the notice for 17 shows that the second entry starts afresh, with nothing of "abc"
    // carried over.
    term().send("17\r");
    EXPECT_TRUE(shows(term(), at_footer(nothing_here)));
}

TEST_F(LubricantsEndToEnd, ExitLeavesTheLastScreenAndRestoresTheTerminal) {
    start();
    ASSERT_TRUE(to_menu());
    term().send("30\r");
    const int status = term().wait_exit(3s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The program has ended by now, so the screen it left is compared once instead of being waited
    // for.
    EXPECT_EQ(difference(term(), after(menu(lubricants_menu) + Lines{text(answer_prompt + "30")},
                                       true, Screen::shown)),
              "");
    EXPECT_EQ(term().cursor_row(), 24);
    EXPECT_EQ(term().cursor_column(), 1);
    EXPECT_TRUE(testing::same_settings(term().settings(), term().settings_before()));
}

TEST_F(LubricantsEndToEnd, TooSmallTerminalShowsOnlyANoticeUntilItFitsAgain) {
    start();
    ASSERT_TRUE(shows(term(), at_footer(banner)));
    // Kept so that the page after the resize can be compared with exactly what stood here before.
    const std::string page_text = term().screen_text();
    term().resize(20, 60);
    // Some text must be present, otherwise a screen that was merely cleared would pass. Neither of
    // the two strings may remain from the page.
    const auto only_notice = [&] {
        const std::string now = term().screen_text();
        return now.find_first_not_of(" \n") != std::string::npos &&
               now.find("Papertrove") == std::string::npos &&
               now.find("Time:") == std::string::npos;
    };
    EXPECT_TRUE(term().wait_until(only_notice, 3s)) << term().screen_text();
    term().resize(25, 80);
    ASSERT_TRUE(term().wait_until([&] { return term().screen_text() == page_text; }, 3s))
        << term().screen_text();
    // The text comparison above says nothing about colour, so the repainted page is checked for it
    // separately.
    EXPECT_EQ(colour_difference(term(), 7, 0), "");
}

TEST_F(LubricantsEndToEnd, LargerTerminalShowsTheScreenAtTopLeft) {
    PtyTerminal::Options wide;
    wide.rows = 30;
    wide.columns = 100;
    start(wide);
    Screen banner_page = at_footer(banner);
    // The added rows must stay blank: the program may not paint below its own 25 rows.
    banner_page.rows.resize(30, blank);
    ASSERT_TRUE(shows(term(), banner_page));
    EXPECT_EQ(colour_difference(term(), 7, 0), "");
    // Three keys in one burst, one for each opening page, without waiting in between; the menu
    // appears only if none of them is lost.
    term().send("   ");
    Screen menu_page = menu_screen;
    menu_page.rows.resize(30, blank);
    EXPECT_TRUE(shows(term(), menu_page));
}

// Every line end is CR LF; the lines between them, last one included.
::testing::AssertionResult split_lines(const std::string& output, std::vector<std::string>& lines) {
    // Lines are appended to `lines`, which the caller passes in empty. "a\r\nb" gives "a" and "b";
    // "a\r\n" gives "a" and an empty last line.
    std::size_t start = 0;
    for (std::size_t end; (end = output.find_first_of("\r\n", start)) != std::string::npos;) {
        // A lone CR, a lone LF or the pair in reverse order fails here. At the last byte compare()
        // sees a single character, which cannot equal the pair.
        if (output.compare(end, 2, "\r\n") != 0)
            return ::testing::AssertionFailure() << "bare line end at byte " << end;
        lines.push_back(output.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(output.substr(start));
    return ::testing::AssertionSuccess();
}

TEST_F(LubricantsEndToEnd, RedirectedTranscriptHoldsEveryPageAndMenuWithCrLfLineEnds) {
    // Three returns pass the opening pages, "0" is answered and its notice dismissed with one more
    // return, then "30" exits.
    ASSERT_EQ(run_redirected(R"(\r\r\r0\r\r30\r)"), 0);
    std::vector<std::string> lines;
    ASSERT_TRUE(split_lines(output(), lines));
    // The final blank stands for the empty piece that split_lines() yields after the last line
    // end.
    const Lines expected = page(banner) + page(first_notice) + page(second_notice) +
                           menu(lubricants_menu) + Lines{text(answer_prompt + "0")} +
                           page(invalid_answer) + menu(lubricants_menu) +
                           Lines{text(answer_prompt + "30"), blank};
    // This must stop the test on failure, since the loop below indexes `expected` by the positions
    // in `lines`.
    ASSERT_EQ(lines.size(), expected.size()) << output();
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(matches(expected[i], lines[i]))
            << "line " << i + 1 << ": \"" << lines[i] << '"';
}

TEST_F(LubricantsEndToEnd, RedirectedMissingMainMenuProgramIsReportedWithoutAWait) {
    ASSERT_EQ(run_redirected(R"(\r\r\r29\r)"), 1);
    // The segment and offset may vary, so only their form is fixed: four upper-case hex digits on
    // each side of the colon. The closing $ lets nothing follow the report.
    static const std::regex report(
        R"(Your answer is  29\r\n\r\nFile not found in module QAVLUBES at address )"
        R"([0-9A-F]{4}:[0-9A-F]{4}\r\n$)");
    EXPECT_TRUE(std::regex_search(output(), report)) << output();
    EXPECT_EQ(output().find("Hit any key"), std::string::npos);
}

}  // namespace
}  // namespace qav
