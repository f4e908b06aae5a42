/*
 * Checks the stored text and menu of the lubricants section against figures written out by hand.
 * One table of articles drives most of it: its layout strings are parsed and compared line by line
 * with each topic's pages, and its numbers and topic pointers are used again for the menu's
 * expected actions. Texts whose exact wording matters are compared in full, while the rest is held
 * by blanks, lengths and line counts. Failure messages carry the stored text in the table's own
 * notation, so a deliberate edit to the text goes together with an edit to its table entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/menu.h"
#include "framework/page.h"
#include "sections/lubricants/articles.h"
#include "sections/lubricants/opening_pages.h"
#include "sections/lubricants/program.h"
#include "tests/support/layout_check.h"

namespace qav::lubricants {
namespace {

using testing::expect_actions;
using testing::expect_line_matches;
using testing::layout_of;
using testing::leading_blanks;
using testing::LineLayout;
using testing::parse_layout;
using testing::trailing_blanks;

// A page as the editors lay it out: the leading blanks of each line (parse_layout's notation;
// the number of lines is the number of entries) and the length of its longest line. A failing
// page prints the entry its stored text has, ready to compare or to paste.
struct PageLayout {
    // One entry per line, with a dash also standing for a line: "19 17 - 17" describes four lines,
    // the first with its text starting in column 20.
    std::string_view blanks;
    // Counts a line's trailing blanks too. The last page of article 11 has 79 here although its
    // text ends in column 72.
    std::size_t longest;
};

// An article's pages, and the editors' figures for it: its pages and its lines in all, which
// the pages' layouts must add up to.
struct ArticleLayout {
    // The number typed at the menu. 6 and 15 have no row because they start programs instead of
    // showing an article.
    int number;
    // Compared by address, both as part of the key in trailing_blank_lines and as the topic the
    // menu entry must show.
    const Topic* topic;
    std::size_t pages;
    // Independent of the layouts, so a line dropped from both the text and its layout still shows
    // up. Article 1 has 15 entries and 12 entries, which must give 27.
    std::size_t total_lines;
    std::vector<PageLayout> page_layouts;
};

// The entry a page's stored text has in the table below.
std::string printed_entry(const Page& page) {
    // Stays 0 for a page without lines, and is measured the same way as in the layout test, so
    // that a pasted entry passes there.
    std::size_t longest = 0;
    for (const std::string_view line : page.lines) longest = std::max(longest, line.size());
    // Without its second argument layout_of leaves out the line lengths, which matches the table's
    // form; the whole is wrapped in the braces and quotes of a PageLayout initializer.
    return "{\"" + layout_of(page.lines) + "\", " + std::to_string(longest) + "}";
}

// clang-format off
const ArticleLayout articles[] = {
    {1, &history_of_synthetics_topic, 2, 27, {
        {"19 17 17 17 17 19 17 17 17 17 17 19 17 17 17", 71},
        {"19 17 17 17 17 19 17 17 - 19 17 17", 70}}},
    {2, &use_less_gas_topic, 2, 20, {
        {"19 17 17 17 17 17 17 17 19 17 19 17 17 -", 77},
        {"19 17 17 17 17 17", 74}}},
    {3, &grease_topic, 2, 37, {
        {"19 17 17 17 17 19 17 17 17 19 17 17 17 17 17 17 19 17 17", 65},
        {"19 - 17 17 17 17 19 17 17 17 17 19 17 17 17 17 19 17", 73}}},
    {4, &more_than_oil_topic, 1, 10, {
        {"19 17 17 17 17 17 17 19 17 17", 68}}},
    {5, &not_in_oil_business_topic, 1, 17, {
        {"19 17 17 17 17 19 17 17 17 - 19 17 - 19 17 17 17", 64}}},
    {7, &hot_weather_topic, 7, 82, {
        {"11 9 9 9 9 9 11 9 9 9", 70},
        {"11 9 9 9 9 9 9 9 9 9 9 9 9 9 9", 74},
        {"11 9 9 9 9 9 9 9 9 9 9 9 9 9 9", 71},
        {"11 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9", 77},
        {"11 9 9 9 9 9 11 9 9 9 9 9 9", 78},
        {"11 9 9 9 9 - 11 9 9 9", 77},
        {"11 9", 66}}},
    {8, &becoming_involved_topic, 13, 159, {
        {"9 - - 9 9 9 9 9 11 9 9 9 9", 73},
        {"11 9 9 9 9 9 9 11 9 9 9", 66},
        {"11 9 9 9 9 9 9 9 9 9 9 9", 73},
        {"11 9 9 9 9 9 9 9 9 9 9", 68},
        {"11 9 9 9 11 9 9 11 9 9 9 9 9 9", 70},
        {"11 9 9 9 9 9 9 11 9 9 9 9", 67},
        {"11 9 9 9 9 9 9 11 9 9 9", 67},
        {"11 9 9 9 9 - 11 9 9 9", 65},
        {"11 9 9 9 9 9 11 9 9 9 11 9 9 9", 68},
        {"11 9 9 9 9 9 9 9 11 9 9 9 9 9", 69},
        {"11 9 9 9 9 9 9", 68},
        {"9 - 9 35 48 9 9 8 9 9 9 9 9 9 9 8 8 12 12", 66},
        {"9 9 9 9 9 - 11 9 9 9 9", 66}}},
    {9, &change_oil_less_topic, 3, 33, {
        {"11 9 9 9 11 9 9 11 9 9 9 11 9 9 9 9", 67},
        {"11 9 9 11 9 - 11 9 9 9 9 9 9 9 9", 68},
        {"11 9", 66}}},
    {10, &better_oil_filters_topic, 2, 25, {
        {"11 9 9 9 11 9 9 9 9 11 9 9 9", 70},
        {"12 9 9 9 9 9 - 12 9 12 9 9", 67}}},
    {11, &lifetime_air_filters_topic, 3, 31, {
        {"11 9 9 9 9 9 11 9 9 9 11 9 9", 67},
        {"11 9 9 9 9 9 9 9 9 - 11 9 9 9", 69},
        {"11 9 9 9", 79}}},
    {12, &history_of_oxbree_topic, 2, 21, {
        {"3 1 1 1 1 3 1 4 1 1 1 1 1 1 1 1 1", 76},
        {"11 9 9 9", 75}}},
    {13, &two_cycle_oil_topic, 3, 42, {
        {"13 9 - 33 - 11 9 9 - 9 12 - 9 12 12 12 12", 72},
        {"12 12 12 - 12 12 12 12 - 12 12 12", 68},
        {"12 12 12 12 12 12 12 - 12 12 12 12 12", 70}}},
    {14, &engine_flush_topic, 2, 27, {
        {"11 9 9 9 9 9 9 9 9 9 9 -", 64},
        {"22 - 12 9 9 12 9 9 9 9 9 9 - 12 9", 66}}},
    {16, &relationship_topic, 1, 13, {
        {"11 9 9 9 9 9 9 9 11 9 11 9 9", 72}}},
};
// clang-format on

// A line of an article, counted from 1 as the editors count them.
struct LinePlace {
    const Topic* topic;
    std::size_t page;
    std::size_t line;
};

// Needed only so that a LinePlace can be a map key. The order of topics follows their addresses
// and means nothing; the map is used for lookups alone.
bool operator<(const LinePlace& a, const LinePlace& b) {
    return std::tie(a.topic, a.page, a.line) < std::tie(b.topic, b.page, b.line);
}

std::string_view line_at(const LinePlace& place) {
    return place.topic->pages[place.page - 1].lines[place.line - 1];
}

// The only lines that end in blanks; every other line ends in text.
const std::map<LinePlace, std::size_t> trailing_blank_lines = {
    {{&use_less_gas_topic, 1, 1}, 17},
    {{&use_less_gas_topic, 2, 1}, 17},
    {{&becoming_involved_topic, 1, 1}, 11},
    {{&lifetime_air_filters_topic, 3, 2}, 7},
};

TEST(LubricantsContent, ArticlesFollowTheirLayouts) {
    for (const ArticleLayout& article : articles) {
        SCOPED_TRACE("article " + std::to_string(article.number));
        // Built before the first assertion because a wrong number of pages stops the test there;
        // the message then still shows every page of the article.
        std::string stored;  // the article's table entries as its text has them
        for (const Page& page : article.topic->pages) stored += "\n    " + printed_entry(page);
        // Must hold before the page loop, which indexes the topic's pages by the table's count. A
        // failure leaves the whole test, so later articles are not looked at in that run.
        ASSERT_EQ(article.topic->pages.size(), article.page_layouts.size()) << stored;
        EXPECT_EQ(article.page_layouts.size(), article.pages) << "the editors' figure";
        std::size_t total_lines = 0;
        // Kept apart from total_lines so that the table is checked against itself as well as
        // against the text.
        std::size_t laid_out_lines = 0;
        for (std::size_t p = 0; p < article.page_layouts.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1) + ", as stored " +
                         printed_entry(article.topic->pages[p]));
            const PageLayout& expected = article.page_layouts[p];
            const std::vector<LineLayout> layout = parse_layout(expected.blanks);
            laid_out_lines += layout.size();
            const auto lines = article.topic->pages[p].lines;
            // Guards the indexing of layout by line number below.
            ASSERT_EQ(lines.size(), layout.size());
            total_lines += lines.size();
            std::size_t longest = 0;
            for (std::size_t l = 0; l < lines.size(); ++l) {
                SCOPED_TRACE("line " + std::to_string(l + 1));
                expect_line_matches(lines[l], layout[l]);
                // The loops count from 0 and the map's places from 1, hence the added ones. A line
                // that is not listed must have no trailing blanks at all, so a stray blank at the
                // end of any article line fails.
                const auto named = trailing_blank_lines.find({article.topic, p + 1, l + 1});
                const std::size_t trailing =
                    named == trailing_blank_lines.end() ? 0 : named->second;
                EXPECT_EQ(trailing_blanks(lines[l]), trailing);
                // An upper bound for every line, whatever the table says: raising a page's longest
                // figure to 80 would not make an 80-column line pass.
                EXPECT_LE(lines[l].size(), 79u);
                longest = std::max(longest, lines[l].size());
            }
            EXPECT_EQ(longest, expected.longest);
        }
        EXPECT_EQ(laid_out_lines, article.total_lines) << "the editors' figure";
        EXPECT_EQ(total_lines, article.total_lines);
    }
}

// The printer gives back what the text is, in the layouts' own notation.
TEST(LubricantsContent, PrintedLayoutsReadBackAsTheText) {
    for (const ArticleLayout& article : articles) {
        SCOPED_TRACE("article " + std::to_string(article.number));
        for (const Page& page : article.topic->pages) {
            // Asks for the lengths as well, giving entries such as 23:50, so the round trip covers
            // both halves of the notation. If it broke, the entries printed by failing layout
            // tests could no longer be pasted into the tables.
            const std::vector<LineLayout> layout = parse_layout(layout_of(page.lines, true));
            ASSERT_EQ(layout.size(), page.lines.size());
            for (std::size_t l = 0; l < layout.size(); ++l) {
                expect_line_matches(page.lines[l], layout[l]);
                EXPECT_EQ(layout[l].length, page.lines[l].size());
            }
        }
    }
}

TEST(LubricantsContent, ArticleHeadingsAndWidestLine) {
    struct Case {
        LinePlace place;
        std::string_view text;
    };
    // Whole texts, blanks included, tie the counts to real lines: the first has 9 blanks in front
    // and 11 behind, as its layout and trailing_blank_lines say.
    const Case cases[] = {
        {{&becoming_involved_topic, 1, 1},
         "         $$ How to Become Involved With the Oxbree Business $$           "},
        {{&two_cycle_oil_topic, 1, 4}, "                                 2 Cycle Oil"},
        {{&engine_flush_topic, 2, 1}, "                      Oxbree Solves the Problem"},
    };
    for (const Case& c : cases) EXPECT_EQ(line_at(c.place), c.text);

    // The widest line of the section fills 79 columns, its last seven blank.
    EXPECT_EQ(line_at({&lifetime_air_filters_topic, 3, 2}).size(), 79u);
}

// Step numbers and bullets are set so that their text lines up in column 13.
TEST(LubricantsContent, StepsAndBulletsAlignTheirText) {
    struct Case {
        LinePlace place;
        std::size_t column;  // where the mark stands, counted from 1
        std::string_view mark;
    };
    std::vector<Case> cases;
    for (std::size_t line : {3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})
        cases.push_back({{&becoming_involved_topic, 12, line}, 11, ". "});
    // The star stands in column 10 and its two blanks fill 11 and 12. The lines that follow a
    // bullet have 12 leading blanks, so they start in column 13 too.
    for (std::size_t line : {10, 13}) cases.push_back({{&two_cycle_oil_topic, 1, line}, 10, "*  "});
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.place.page) + " line " +
                     std::to_string(c.place.line));
        const std::string_view line = line_at(c.place);
        // Keeps substr(12) within the line and makes sure there is text in column 13 to look at.
        ASSERT_GT(line.size(), 13u);
        EXPECT_EQ(line.substr(c.column - 1, c.mark.size()), c.mark);
        EXPECT_EQ(leading_blanks(line.substr(12)), 0u) << "text does not start in column 13";
    }
}

TEST(LubricantsContent, OpeningPagesFollowTheirLayouts) {
    // These layouts give each line as blanks:length, so no separate longest figure is needed. The
    // banner's first entry, 23:50, is 23 blanks followed by 27 characters of text.
    struct Case {
        std::string_view name;
        const Page* page;
        std::string_view layout;
    };
    // clang-format off
    const Case cases[] = {
        {"banner", &banner_page,
         "23:50 - 12:61 - 25:48 - - 20:54 - - 28:45 28:46 - 20:55 29:47"},
        {"first notice", &first_notice_page,
         "8:64 8:61 8:63 - 11:62 - 8:70 8:69 8:68 8:70 8:70 8:73 8:68 8:63 8:19 -"},
        {"second notice", &second_notice_page,
         "8:62 8:65 8:64 8:55 - 8:70 8:57 43:57 43:61 43:61"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Prints the stored layout with lengths, in the form used by the table above.
        SCOPED_TRACE(std::string(c.name) + ", as stored \"" + layout_of(c.page->lines, true) +
                     "\"");
        const std::vector<LineLayout> layout = parse_layout(c.layout);
        ASSERT_EQ(c.page->lines.size(), layout.size());
        for (std::size_t l = 0; l < layout.size(); ++l) {
            SCOPED_TRACE("line " + std::to_string(l + 1));
            expect_line_matches(c.page->lines[l], layout[l]);
        }
    }

    EXPECT_EQ(banner_page.lines[0], "                       Welcome to QAV's Papertrove");
    EXPECT_EQ(banner_page.lines[2],
              "            A Monthly Magazine Filled With Useful Information");
    // Only the lead of this line is compared; its entry in the layout, 25:48, states the blanks
    // and the full length.
    EXPECT_TRUE(banner_page.lines[4].starts_with("                         By:  "))
        << banner_page.lines[4];
    EXPECT_EQ(banner_page.lines[7], "                    Volume 1, No. 1       January 1994");
}

TEST(LubricantsContent, MenuLinesAndNotice) {
    // The second column of the menu starts in column 26. Item 1 fills all 25 columns before it, so
    // "11." follows with no blank between; adding one would push that entry out of line.
    const std::vector<std::string_view> menu_lines = {
        "    QAV's Papertrove                                  Oxbree MENU",
        "========================================================================",
        " 1. History of Synthetics11. Lifetime Air Filters",
        " 2. Use Less Gas         12. History of Oxbree",
        " 3. Grease               13. 2-Cycle Oil",
        " 4. More than Oil        14. Engine Flush",
        " 5. Not in oil Business  15. When NOT to use Oxbree",
        " 6. Oxbree, Cold Weather 16. Relationship with Oxbree",
        " 7. Oxbree, Hot Weather",
        " 8. Becoming Involved",
        " 9. Change Oil Less!                                  29. Main Menu",
        "10. Better Oil Filters                                30. Exit to DOS",
    };
    EXPECT_EQ(
        std::vector<std::string_view>(lubricants_menu.lines.begin(), lubricants_menu.lines.end()),
        menu_lines);
    // Looks at the expected list, not the menu, and spares a reader counting the signs; with the
    // comparison above it fixes the stored rule at 72.
    EXPECT_EQ(menu_lines[1], std::string(72, '='));

    // The very same topic object is required, not merely equal text. Both assertions come before
    // pages[0] is read.
    ASSERT_EQ(lubricants_menu.nothing_here, &nothing_here_topic);
    ASSERT_EQ(nothing_here_topic.pages.size(), 1u);
    const auto notice = nothing_here_topic.pages[0].lines;
    EXPECT_EQ(std::vector<std::string_view>(notice.begin(), notice.end()),
              (std::vector<std::string_view>{
                  "             There is nothing in this section of QAV's Papertrove",
                  "                               in this issue.",
                  "",
                  "                 Watch future issues of QAV's Papertrove for",
                  "                         articles on this topic.",
              }));
}

TEST(LubricantsContent, MenuNumbersAndTheirActions) {
    // Every number that the layout table lists shows its own article.
    std::map<int, MenuAction> expected;
    // The 14 articles, 2 programs, 12 empty numbers and the 2 entries at the end make 30. A number
    // used twice would overwrite its earlier action and leave the map short of 30.
    for (const ArticleLayout& article : articles)
        expected[article.number] = ShowTopic{article.topic};
    // Letter case matters in these names: the hand-over tries a name as written before its
    // upper-case form.
    expected[6] = RunProgram{"QAVCOLD.exe"};
    expected[15] = RunProgram{"qavnot.exe"};
    for (int number = 17; number <= 28; ++number) expected[number] = NothingHere{};
    expected[29] = RunProgram{"QAVMAIN.EXE"};
    expected[30] = ExitProgram{};
    ASSERT_EQ(expected.size(), 30u) << "every number from 1 to 30 has an action";

    expect_actions(lubricants_menu, expected);
}

}  // namespace
}  // namespace qav::lubricants
