/*
 * Drives a screen of 24 scrolling rows, 80 columns wide, with a key label row 25 below them, and
 * checks the cursor, the cells and the rows reported as changed. Text enters at the cursor in the
 * current attribute, and the cursor may rest at column 81, which means the row is full but not yet
 * ended. Bells and changed rows build up until a take call hands them over and empties them, so
 * the order of those reads matters. Fixed cases pin each rule; a long random run then compares the
 * change report with the cells themselves.
 */
#include "core/screen/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "tests/support/screen_text.h"

namespace qav {
namespace {

using testing::row_trimmed;

struct PrintCase {
    const char* name;
    int start_column;  // cursor column before the texts, on row 5
    std::vector<std::string> inline_texts;
    bool end_with_line;  // a final print_line("") after the texts
    int row, column;     // the cursor afterwards
};

// The fit rule and wrapping, as the cursor ends up.
TEST(TextScreen, PrintRulesPlaceTheCursor) {
    // From column c there are 81 - c cells left. At 78 that is 3, so "xyz" stays and the cursor
    // rests at 81; at 79 it is 2, so the line ends first and the text fills columns 1 to 3 of row
    // 6. A hundred characters from column 2 also start on row 6, leave 20 for row 7 and end at
    // column 21.
    const std::string eighty(80, 'a');
    const std::string hundred(100, 'b');
    const PrintCase cases[] = {
        {"80 from column 1 fills the row, column 81", 1, {eighty}, false, 5, 81},
        {"80 then line end: no empty row", 1, {eighty}, true, 6, 1},
        {"empty text at column 81 fits", 1, {eighty, ""}, false, 5, 81},
        {"one character at 81 goes to the next row", 1, {eighty, "", "x"}, false, 6, 2},
        {"3 characters at column 78 fit", 78, {"xyz"}, false, 5, 81},
        {"3 characters at column 79 end the line first", 79, {"xyz"}, false, 6, 4},
        {"100 characters from column 1 wrap", 1, {hundred}, true, 7, 1},
        {"100 characters from column 2 end the line first", 2, {hundred}, false, 7, 21},
        {"empty print_line from column 1 is one row", 1, {}, true, 6, 1},
    };
    for (const PrintCase& c : cases) {
        TextScreen s;
        s.clear();
        s.set_cursor(5, c.start_column);
        for (const std::string& t : c.inline_texts) s.print(t);
        // At column 81 the empty text still fits, so only end_line moves the cursor: a full row is
        // followed directly by the next one, with no blank row between.
        if (c.end_with_line) {
            s.print("");
            s.end_line();
        }
        EXPECT_EQ(s.cursor_row(), c.row) << c.name;
        EXPECT_EQ(s.cursor_column(), c.column) << c.name;
    }
}

TEST(TextScreen, WrappedTextLandsOnTwoRows) {
    TextScreen s;
    s.clear();
    s.print(std::string(80, 'a') + std::string(20, 'b'));
    EXPECT_EQ(row_trimmed(s, 1), std::string(80, 'a'));
    EXPECT_EQ(row_trimmed(s, 2), std::string(20, 'b'));
    // Only columns 79 and 80 are left for three characters. The text is moved whole, not split, so
    // row 5 must stay empty.
    s.set_cursor(5, 79);
    s.print("xyz");
    EXPECT_EQ(row_trimmed(s, 5), "");
    EXPECT_EQ(row_trimmed(s, 6), "xyz");
}

TEST(TextScreen, LineEndOnRow24ScrollsTheViewportOnly) {
    TextScreen s;
    s.clear();
    s.toggle_key_labels();  // puts something on row 25 to see it stay
    s.print("top");
    s.set_cursor(24, 1);
    // Set after the labels were drawn, so row 25 must still show attribute 7 at the end, while the
    // row that scrolls in takes 0x1E.
    s.set_attribute(0x1E);
    s.print("bottom");
    s.end_line();
    EXPECT_EQ(row_trimmed(s, 23), "bottom");
    EXPECT_EQ(row_trimmed(s, 24), "");
    EXPECT_EQ(s.cell(24, 40).attribute, 0x1E);  // the new row takes the current attribute
    EXPECT_EQ(s.cell(1, 1).character, ' ');     // "top" scrolled away
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(row_trimmed(s, 25).substr(0, 1), "1");
    EXPECT_EQ(s.cell(25, 1).attribute, 7);
}

TEST(TextScreen, EmptyLinesAfterClear) {
    // After n line ends from row 1 the cursor is on row n + 1 until row 24 stops it: 15 gives 16
    // and 23 gives 24, while the 24th scrolls and leaves it on 24.
    for (const auto& [lines, row] : {std::pair{15, 16}, std::pair{24, 24}, std::pair{23, 24}}) {
        TextScreen s;
        s.clear();
        for (int i = 0; i < lines; ++i) {
            s.print("");
            s.end_line();
        }
        EXPECT_EQ(s.cursor_row(), row) << lines;
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(row_trimmed(s, r), "") << lines;
    }
}

TEST(TextScreen, ClearUsesTheCurrentAttributeEverywhere) {
    TextScreen s;
    s.print("text");
    s.set_attribute(0x17);
    s.clear();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.cell(r, c), (Cell{' ', 0x17}));
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 1);
}

TEST(TextScreen, ControlCodes) {
    struct Case {
        const char* name;
        int row, column;
        std::string text;
        int expect_row, expect_column;
    };
    // Tab stops are 8 columns apart, at 1, 9, 17 and so on; a tab on a stop goes on to the next,
    // and one from column 80 has a single cell to fill. Codes 28 and 29 cross row ends, except at
    // the last cell of row 24 and the first of row 1, where the cursor stays.
    const Case cases[] = {
        {"tab to the next stop", 3, 1, "\t", 3, 9},
        {"tab writes at least one blank", 3, 9, "\t", 3, 17},
        {"tab from 80 stops at 81", 3, 80, "\t", 3, 81},
        {"line feed", 3, 7, "\n", 4, 1},
        {"carriage return ends the line", 3, 7, "\r", 4, 1},
        {"11 homes", 9, 9, "\x0b", 1, 1},
        {"28 right", 3, 5, "\x1c", 3, 6},
        {"28 from 80 to the next row", 3, 80, "\x1c", 4, 1},
        {"28 stays on row 24", 24, 80, "\x1c", 24, 80},
        {"29 left", 3, 5, "\x1d", 3, 4},
        {"29 from column 1 to the row above", 3, 1, "\x1d", 2, 80},
        {"29 stays on row 1", 1, 1, "\x1d", 1, 1},
        {"30 up, not above row 1", 1, 4, "\x1e", 1, 4},
        {"31 down, not below row 24", 24, 4, "\x1f", 24, 4},
        {"bell moves nothing", 3, 5, "\a", 3, 5},
    };
    for (const Case& c : cases) {
        TextScreen s;
        s.set_cursor(c.row, c.column);
        s.print(c.text);
        EXPECT_EQ(s.cursor_row(), c.expect_row) << c.name;
        EXPECT_EQ(s.cursor_column(), c.expect_column) << c.name;
    }
}

TEST(TextScreen, GlyphCodesBellAndFormFeed) {
    TextScreen s;
    s.clear();
    // These three codes are stored as characters instead of moving the cursor, each taking one
    // cell.
    s.print(std::string("\x01\x08\x1b", 3));
    EXPECT_EQ(s.cell(1, 1).character, 1);
    EXPECT_EQ(s.cell(1, 2).character, 8);
    EXPECT_EQ(s.cell(1, 3).character, 27);
    s.print("\a\a");
    // Taking the bells also resets their count, so the second call gives 0.
    EXPECT_EQ(s.take_bells(), 2);
    EXPECT_EQ(s.take_bells(), 0);
    s.set_attribute(0x21);
    // A form feed clears in the current attribute and homes the cursor, so neither letter is left.
    s.print("ab\x0c");
    EXPECT_EQ(s.cell(1, 1), (Cell{' ', 0x21}));
    EXPECT_EQ(s.cursor_column(), 1);
}

TEST(TextScreen, KeyLabelRow) {
    TextScreen s;
    s.clear();
    s.toggle_key_labels();
    // Label n starts at column 8 * (n - 1) + 1, which puts "10" at column 73, offset 72 in the
    // string. The digits of 1 to 10 take 11 cells and the rest of the row is blank.
    const std::string labels = testing::row_text(s, 25);
    EXPECT_EQ(labels.substr(0, 2), "1 ");
    EXPECT_EQ(labels.substr(8, 2), "2 ");
    EXPECT_EQ(labels.substr(72, 3), "10 ");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), ' '), 80 - 11);
    s.set_attribute(0x70);
    s.clear();  // redrawn while on
    EXPECT_EQ(s.cell(25, 73), (Cell{'1', 0x70}));
    s.toggle_key_labels();
    EXPECT_EQ(row_trimmed(s, 25), "");
}

// The rows reported changed: exactly those an operation can touch, and, through a long run of
// every operation, never fewer than the rows whose cells really changed.
TEST(TextScreen, ChangedRowsCoverEveryRowThatChanged) {
    // Row r is bit r - 1, so rows 1 to 24 fill the low 24 bits and row 25 is bit 24.
    const auto bit = [](int row) { return std::uint32_t{1} << (row - 1); };
    constexpr std::uint32_t viewport = (std::uint32_t{1} << 24) - 1;
    TextScreen s;
    EXPECT_EQ(s.take_changed_rows(), viewport | bit(25)) << "at first, all";
    EXPECT_EQ(s.take_changed_rows(), 0u);
    s.set_cursor(5, 10);
    s.write_character('x');
    EXPECT_EQ(s.take_changed_rows(), bit(5));
    s.set_attribute(0x1E);
    s.set_cursor(24, 3);
    EXPECT_EQ(s.take_changed_rows(), 0u) << "no cell changed";
    s.end_line();  // on row 24: the viewport scrolls
    EXPECT_EQ(s.take_changed_rows(), viewport);
    s.toggle_key_labels();
    EXPECT_EQ(s.take_changed_rows(), bit(25));
    s.put(7, 1, 'y');
    EXPECT_EQ(s.take_changed_rows(), bit(7));

    // The fixed seed gives the generator the same sequence in every run, so a failing step can be
    // reached again.
    std::mt19937 random(437);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    for (int step = 0; step < 2000; ++step) {
        const CellGrid before = s.cells();
        switch (pick(8)) {
            case 0:
                s.clear();
                break;
            case 1:
                s.toggle_key_labels();
                break;
            case 2:
                s.remove_key_labels();
                break;
            case 3:
                s.put(1 + pick(25), 1 + pick(80), static_cast<std::uint8_t>('a' + pick(26)));
                break;
            case 4:
                s.set_attribute(static_cast<std::uint8_t>(random()));
                break;
            case 5:
                // Column 81 is included so that later texts also start from a full row.
                s.set_cursor(1 + pick(24), 1 + pick(81));
                break;
            // Values 6 and 7 both land here. About a quarter of the characters are codes 0 to 31,
            // and up to 119 characters make wrapping and scrolling common.
            default: {  // text with control codes among it: tabs, line ends, form feeds, ...
                std::string text;
                for (int n = pick(120); n > 0; --n)
                    text += static_cast<char>(pick(4) == 0 ? pick(32) : 'A' + pick(26));
                s.print(text);
            }
        }
        // Taken once a step, so the mask covers just the operation between the copy in before and
        // now.
        const std::uint32_t changed = s.take_changed_rows();
        for (int row = 1; row <= 25; ++row) {
            const auto begin = static_cast<std::ptrdiff_t>((row - 1) * 80);
            const bool differs = !std::equal(before.begin() + begin, before.begin() + begin + 80,
                                             s.cells().begin() + begin);
            // The check goes one way: a changed row must be reported, but a reported row may hold
            // the same cells as before, as when an already blank screen is cleared.
            ASSERT_TRUE(!differs || (changed & bit(row)) != 0)
                << "row " << row << ", step " << step;
        }
    }
}

TEST(TextScreen, RowsComparedAndCopiedAWordAtATimeSeeEveryCell) {
    std::array<Cell, screen_columns> a{}, b{};
    EXPECT_TRUE(same_row(a.data(), b.data()));
    // A difference in any one cell, in its character or its attribute alone, is seen; a copy
    // takes every cell.
    for (std::size_t at = 0; at < screen_columns; ++at) {
        for (const Cell changed : {Cell{'x', startup_attribute}, Cell{' ', 0x1F}}) {
            b = a;
            b[at] = changed;
            EXPECT_FALSE(same_row(a.data(), b.data())) << "cell " << at;
            EXPECT_FALSE(same_row(b.data(), a.data())) << "cell " << at;
            // The copy starts out with default cells, so a cell that copy_row skipped at this
            // position would keep its default and differ from b.
            std::array<Cell, screen_columns> copy{};
            copy_row(copy.data(), b.data());
            EXPECT_EQ(copy, b) << "cell " << at;
        }
    }
}

}  // namespace
}  // namespace qav
