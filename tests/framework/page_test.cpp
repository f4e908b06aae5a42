#include "framework/page.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/console_core.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_host.h"

namespace qav {
namespace {

using testing::row_text;
using testing::row_trimmed;
using testing::run_program_on;
using testing::ScriptedHost;

// The footer as it reads with the scripted host's default clock (09:05:03 on 01-01-1994).
constexpr std::string_view default_footer =
    " Time: 09:05:03       Please press any key to continue.      Date: 01-01-1994";

// A page of numbered lines that owns its text. The leading blanks vary so that a line that
// lost or gained one shows.
struct NumberedPage {
    explicit NumberedPage(int count, std::string_view tag = "line") {
        for (int i = 1; i <= count; ++i)
            text.push_back(std::string(static_cast<std::size_t>(i % 4), ' ') + std::string(tag) +
                           " " + std::to_string(i));
        views.assign(text.begin(), text.end());
    }
    Page page() const { return Page{views}; }

    std::vector<std::string> text;
    std::vector<std::string_view> views;
};

class PageRoutines : public ::testing::Test {
  protected:
    // Runs body; each of `later` arrives at one of its waits. -1: it was left waiting, -2: it
    // returned.
    int run(const std::function<void()>& body, std::initializer_list<std::string_view> later = {}) {
        for (std::string_view keys : later) host.type_later(keys);
        return run_program_on(host, body);
    }

    const TextScreen& screen() const { return console().screen(); }
    std::string row(int r) const { return row_trimmed(screen(), r); }

    ScriptedHost host;
};

TEST_F(PageRoutines, PageStandsAtTheBottomWhenTheFooterWaits) {
    struct Case {
        int lines;
        int first_shown;  // the first line still in sight
        int first_row;    // its row
        int footer_row;
    };
    const Case cases[] = {
        {0, 1, 16, 17}, {5, 1, 16, 22}, {6, 1, 16, 23}, {7, 1, 15, 23},
        {19, 1, 3, 23}, {21, 1, 1, 23}, {22, 2, 1, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page of " + std::to_string(c.lines) + " lines");
        NumberedPage numbered(c.lines);
        ScriptedHost fresh;
        ASSERT_EQ(run_program_on(fresh, [&] { show_page(numbered.page()); }), -1);

        std::vector<std::string> expected(screen_rows + 1);
        for (int i = c.first_shown; i <= c.lines; ++i)
            expected[static_cast<std::size_t>(c.first_row + i - c.first_shown)] =
                numbered.text[static_cast<std::size_t>(i - 1)];
        expected[static_cast<std::size_t>(c.footer_row)] = default_footer;
        for (int r = 1; r <= screen_rows; ++r)
            EXPECT_EQ(row(r), expected[static_cast<std::size_t>(r)]) << "row " << r;
        EXPECT_EQ(screen().cursor_row(), c.footer_row + 1);
        EXPECT_EQ(screen().cursor_column(), 1);
    }
}

TEST_F(PageRoutines, FooterColumnsAndTheClock) {
    host.time = {1999, 12, 31, 23, 59, 58, 0};
    ASSERT_EQ(run([] {
                  clear_page();
                  page_footer();
              }),
              -1);
    const std::string footer = row_text(screen(), 17);
    // Columns are 1-based; substr positions are 0-based.
    EXPECT_EQ(footer.substr(0, 1), " ");
    EXPECT_EQ(footer.substr(1, 5), "Time:");
    EXPECT_EQ(footer.substr(6, 1), " ");
    EXPECT_EQ(footer.substr(7, 8), "23:59:58");
    EXPECT_EQ(footer.substr(15, 7), std::string(7, ' '));
    EXPECT_EQ(footer.substr(22, 33), "Please press any key to continue.");
    EXPECT_EQ(footer.substr(55, 6), std::string(6, ' '));
    EXPECT_EQ(footer.substr(61, 5), "Date:");
    EXPECT_EQ(footer.substr(66, 1), " ");
    EXPECT_EQ(footer.substr(67, 10), "12-31-1999");
    EXPECT_EQ(row_trimmed(screen(), 17).size(), 77u);
}

// Each footer takes exactly one key, however many bytes the terminal sent for it.
TEST_F(PageRoutines, OneKeyEndsOneFooter) {
    const NumberedPage first(1, "first"), second(1, "second"), third(1, "third");
    const Page pages[] = {first.page(), second.page(), third.page()};
    const Topic topic{pages};
    for (std::string_view key : {"x", "\r", "\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[1;5D"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(key)));
        ScriptedHost fresh;
        fresh.type_later(key);
        ASSERT_EQ(run_program_on(fresh, [&] { show_topic(topic); }), -1);
        EXPECT_EQ(row(16), second.text[0]);
    }
}

// Keys that poll_key swallows (keypad 5, code 253, a sequence no PC key sends) leave the
// footer waiting; the next real key ends it.
TEST_F(PageRoutines, DroppedKeyDoesNotEndTheWait) {
    const NumberedPage first(1, "first"), second(1, "second");
    const Page pages[] = {first.page(), second.page()};
    const Topic topic{pages};
    for (std::string_view dropped : {"\x1b[E", "\xc2\xb2", "\x1b[[Z"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(dropped)));
        ScriptedHost fresh;
        fresh.type_later(dropped);
        fresh.type_later("x");
        ASSERT_EQ(run_program_on(fresh, [&] { show_topic(topic); }), -1);
        EXPECT_EQ(row(16), second.text[0]);
    }
}

TEST_F(PageRoutines, TypedAheadKeysEndTheFootersAtOnce) {
    const NumberedPage first(2, "first"), second(3, "second"), third(4, "third");
    const Page pages[] = {first.page(), second.page(), third.page()};
    host.type_ahead("abc");
    EXPECT_EQ(run([&] { show_topic(Topic{pages}); }), -2);
    EXPECT_EQ(host.waits, 0);
    // The program never had to show the screen: no frame between pages, none after.
    EXPECT_EQ(host.writes, 0);
    // The last page is the one the model holds.
    EXPECT_EQ(row(19), third.text[3]);
    EXPECT_EQ(row(21), default_footer);
}

TEST_F(PageRoutines, InvalidAnswerNotice) {
    ASSERT_EQ(run(invalid_answer), -1);
    const std::string_view notice[] = {
        "                         You entered an answer I can't",
        "                         understand. I 'm just a dumb",
        "                         computer. You have to enter",
        "                         one of the numbers I asked for.",
        "",
        "                              Try again please!",
    };
    for (int r = 1; r <= 15; ++r) EXPECT_EQ(row(r), "") << "row " << r;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row(16 + i), notice[i]) << "row " << 16 + i;
    EXPECT_EQ(row(22), "");
    EXPECT_EQ(row(23), default_footer);
    EXPECT_EQ(screen().cursor_row(), 24);
}

TEST_F(PageRoutines, InvalidAnswerTakesOneKeyAndReturns) {
    EXPECT_EQ(run(invalid_answer, {"\x1b[B"}), -2);
    EXPECT_EQ(host.waits, 1);
}

TEST_F(PageRoutines, MenuPromptLines) {
    EXPECT_EQ(run(menu_prompt), -2);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "                   Please press the number for what you");
    EXPECT_EQ(row(3), "                   want information on and press ENTER.");
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(screen().cursor_row(), 5);
    EXPECT_EQ(screen().cursor_column(), 1);
    EXPECT_EQ(host.waits, 0);
}

}  // namespace
}  // namespace qav
