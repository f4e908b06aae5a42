/*
 * Holds the word play section's stored pages and menus to tables written out in the tests. Page
 * and line counts come first, then each listed line's leading blanks and length, then the exact
 * wording of headings and menu screens, and last what each menu number does. The layout checks go
 * through parse_layout and expect_line_matches, the menu checks through expect_actions. The tests
 * share no changing state, so they can run in any order. Pages and lines are counted from 1 in the
 * tables and the failure messages, but from 0 in the stored data.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/menu.h"
#include "framework/page.h"
#include "sections/wordplay/program.h"
#include "sections/wordplay/topics.h"
#include "tests/support/layout_check.h"

namespace qav::wordplay {
namespace {

using testing::expect_actions;
using testing::expect_line_matches;
using testing::layout_of;
using testing::LineLayout;
using testing::parse_layout;

// A span has no equality operator, so screens are compared as vectors, and GoogleTest can then
// print both sides. Only the views are copied; the characters stay where the menu or topic keeps
// them.
std::vector<std::string_view> lines_of(std::span<const std::string_view> lines) {
    return {lines.begin(), lines.end()};
}

// The expected menu screens hold string_views of this string, so it has to outlive those vectors;
// at namespace scope it does.
const std::string rule_line(72, '=');

TEST(WordplayContent, TopicsHaveTheirPagesAndLines) {
    struct Case {
        std::string_view name;
        const Topic* topic;
        std::size_t pages;
        std::size_t total_lines;
        // Lines on each page, in page order. The whole vector is compared at once, so a line that
        // slips from one page to the next is caught even though the total stays the same.
        std::vector<std::size_t> page_lines;
    };
    const Case cases[] = {
        {"homonyms", &homonyms_topic, 53, 122, {6, 4, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2,
                                                2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2,
                                                3, 5, 1, 2, 2, 1, 2, 2, 2, 2, 1, 1, 1, 3,
                                                2, 2, 2, 2, 2, 4, 2, 5, 3, 2, 2}},
        {"past tenses", &past_tenses_topic, 1, 5, {5}},
        {"kid's ideas", &kids_ideas_topic, 2, 9, {4, 5}},
        {"nothing here", &nothing_here_topic, 1, 3, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the table against itself before the topic is looked at: a page added to one
        // column but not the other stops the test here with "table" in the message.
        ASSERT_EQ(c.page_lines.size(), c.pages) << "table";
        std::vector<std::size_t> page_lines;
        std::size_t total_lines = 0;
        for (const Page& page : c.topic->pages) {
            page_lines.push_back(page.lines.size());
            total_lines += page.lines.size();
            for (std::string_view line : page.lines) EXPECT_LE(line.size(), 75u) << line;
        }
        EXPECT_EQ(page_lines, c.page_lines);
        EXPECT_EQ(total_lines, c.total_lines);
    }
}

TEST(WordplayContent, TopicPagesFollowTheirLayouts) {
    struct Case {
        std::string_view name;
        const Topic* topic;
        // Counted from 1, so the lookup below subtracts 1; a 0 here would wrap round and index far
        // outside the pages.
        std::size_t page;
        std::string_view layout;
    };
    const Case cases[] = {
        {"homonyms", &homonyms_topic, 1, "17:53 - 17:56 17:56 17:52 -"},
        {"past tenses", &past_tenses_topic, 1, "29:40 - 9:69 9:28 9:30"},
        {"kid's ideas", &kids_ideas_topic, 1, "25:36 - 2:71 2:33"},
        {"kid's ideas", &kids_ideas_topic, 2, "9:64 9:70 9:66 9:35 9:70"},
        {"nothing here", &nothing_here_topic, 1, "13:65 29:43 -"},
    };
    for (const Case& c : cases) {
        const auto lines = c.topic->pages[c.page - 1].lines;
        // On a failure the trace shows the stored page in the table's own notation, such as "25:36
        // - 2:71 2:33", so it can be set beside the expected entry or copied into it.
        SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(c.page) + ", as stored \"" +
                     layout_of(lines, true) + "\"");
        const std::vector<LineLayout> layout = parse_layout(c.layout);
        // Has to stop the test, as the loop below indexes both lists with one counter.
        ASSERT_EQ(lines.size(), layout.size());
        for (std::size_t l = 0; l < layout.size(); ++l) {
            SCOPED_TRACE("line " + std::to_string(l + 1));
            expect_line_matches(lines[l], layout[l]);
        }
    }
}

// The example pages share one column; two lines stand elsewhere, and one is the widest.
TEST(WordplayContent, HomonymExamplesStartInColumn18) {
    const std::map<std::pair<std::size_t, std::size_t>, LineLayout> exceptions = {
        {{29, 3}, {17, 75}},
        {{31, 1}, {0, 34}},
        {{39, 1}, {9, 71}},
    };
    ASSERT_EQ(homonyms_topic.pages.size(), 53u);
    // Page 1 is left out: it holds the heading and empty lines, and its layout is checked in full
    // by the table of the test above.
    for (std::size_t p = 2; p <= 53; ++p) {
        const auto lines = homonyms_topic.pages[p - 1].lines;
        for (std::size_t l = 1; l <= lines.size(); ++l) {
            SCOPED_TRACE("page " + std::to_string(p) + " line " + std::to_string(l));
            const auto named = exceptions.find({p, l});
            // Lines not named as exceptions need 17 blanks and then text, so they start in column
            // 18. The empty second member leaves their length unchecked. An empty line on these
            // pages fails too.
            expect_line_matches(lines[l - 1],
                                named == exceptions.end() ? LineLayout{17, {}} : named->second);
        }
    }
}

TEST(WordplayContent, HeadingsAndNoticeAreExact) {
    EXPECT_EQ(homonyms_topic.pages[0].lines[0],
              "                 Homynyms (Words that sound the same)");
    EXPECT_EQ(past_tenses_topic.pages[0].lines[0], "                             Past Tenses");
    EXPECT_EQ(kids_ideas_topic.pages[0].lines[0], "                         Kid's Ideas");
    EXPECT_EQ(lines_of(nothing_here_topic.pages[0].lines),
              (std::vector<std::string_view>{
                  "             There is nothing in this section of QAV's Papertrove",
                  "                             in this issue.",
                  "",
              }));
}

TEST(WordplayContent, WordPlayMenu) {
    EXPECT_EQ(lines_of(word_play_menu.lines),
              (std::vector<std::string_view>{
                  "         QAV's Papertrove                      Lexplay MENU",
                  rule_line,
                  " 1. Homnyms",
                  " 2. Past Tenses",
                  "",
                  "",
                  "",
                  "",
                  "                                                      27. Kid's Ideas",
                  "                                                      28. Screen Colors",
                  "                                                      29. Main Menu",
                  "                                                      30. Exit to DOS",
              }));

    // Numbers 1 to 30 all have an entry once the loop below has filled 3 to 26. expect_actions
    // also tries -1, 0 and 31, which must have no action.
    std::map<int, MenuAction> expected = {
        {1, ShowTopic{&homonyms_topic}},    {2, ShowTopic{&past_tenses_topic}},
        {27, ShowTopic{&kids_ideas_topic}}, {28, OpenMenu{&screen_colors_menu}},
        {29, RunProgram{"QAVMAIN.EXE"}},    {30, ExitProgram{}},
    };
    for (int number = 3; number <= 26; ++number) expected[number] = NothingHere{};
    expect_actions(word_play_menu, expected);
    // NothingHere names no topic itself, so the page that belongs to it is checked separately, by
    // address.
    EXPECT_EQ(word_play_menu.nothing_here, &nothing_here_topic);
}

TEST(WordplayContent, ScreenColorsMenuLines) {
    EXPECT_EQ(lines_of(screen_colors_menu.lines),
              (std::vector<std::string_view>{
                  "     If the screen becomes unreadable, just hit another number and enter.",
                  "",
                  "                     QAV's Anthologium   Screen Colors MENU",
                  rule_line,
                  " 1. Color 1, 0           11. Color 5, 0               21. Color 4, 7",
                  " 2. Color 0, 1           12. Color 0, 5               22. Color 7, 4",
                  " 3. Color 0, 2           13. Color 6, 0               23. Color 5, 7",
                  " 4  Color 2, 0           14. Color 0, 6               24. Color 7, 5",
                  " 5. Color 0, 7           15. Color 1, 7               25. Color 6, 7",
                  " 6. Color 7, 0           16. Color 7, 1               26. Color 7, 6",
                  " 7. Color 0, 8           17. Color 2, 7               27. Color 8, 7",
                  " 8. Color 8, 0           18. Color 7, 2               28. Color 7, 8",
                  " 9. Color 0, 9           19. Colo3 3, 7               29. Lex Play Menu",
                  "10. Color 9, 0           20. Color 7, 3               30. Exit to DOS",
              }));
}

// What the user reads in an item is what the number sets, and the couples are mirror images.
TEST(WordplayContent, ScreenColorsActionsMatchTheirItems) {
    // Filled from the text on the screen rather than from a second table, so a change to an item's
    // wording without the same change to its action, or the other way round, fails the test.
    std::map<int, MenuAction> from_items;
    // Takes the item number and the two colours. The dot is optional and a 3 may stand for the r
    // because items 4 and 19 are stored that way. The first row of items gives 1 with 1, 0, then
    // 11 with 5, 0 and 21 with 4, 7. Items 29 and 30 name no colours and do not match.
    const std::regex item(R"((\d+)\.? +Colo[r3] (\d+), (\d+))");
    for (std::string_view line : screen_colors_menu.lines) {
        // The regex iterator walks a std::string and its matches point into it, so the copy must
        // live as long as the inner loop.
        const std::string text(line);
        for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
            const int number = std::stoi((*it)[1]);
            EXPECT_FALSE(from_items.contains(number)) << "item " << number << " twice";
            from_items[number] = SetColours{static_cast<std::int16_t>(std::stoi((*it)[2])),
                                            static_cast<std::int16_t>(std::stoi((*it)[3]))};
        }
    }
    // The keys are distinct and sorted, so 28 of them running from 1 to 28 means that no number is
    // missing. Without this, an item the pattern failed to read would show up only as a puzzling
    // difference in actions.
    ASSERT_EQ(from_items.size(), 28u);
    ASSERT_EQ(from_items.begin()->first, 1);
    ASSERT_EQ(from_items.rbegin()->first, 28);

    std::map<int, MenuAction> expected = from_items;
    expected[29] = ReturnToMenu{};
    expected[30] = ExitProgram{};
    expect_actions(screen_colors_menu, expected);

    // Items 1 and 2 are 1, 0 and 0, 1; items 27 and 28 are 8, 7 and 7, 8. Stepping by two from 1
    // to 27 covers all 14 couples.
    for (int odd = 1; odd <= 27; odd += 2) {
        SCOPED_TRACE("numbers " + std::to_string(odd) + " and " + std::to_string(odd + 1));
        // get_if gives null when the number holds another kind of action, hence the assertion
        // before either pointer is used.
        const auto* first = std::get_if<SetColours>(&screen_colors_menu.action(odd));
        const auto* second = std::get_if<SetColours>(&screen_colors_menu.action(odd + 1));
        ASSERT_TRUE(first != nullptr && second != nullptr);
        EXPECT_EQ(second->foreground, first->background);
        EXPECT_EQ(second->background, first->foreground);
        for (const SetColours* pair : {first, second}) {
            EXPECT_TRUE(pair->foreground >= 0 && pair->foreground <= 9) << pair->foreground;
            EXPECT_TRUE(pair->background >= 0 && pair->background <= 9) << pair->background;
        }
    }
}

}  // namespace
}  // namespace qav::wordplay
