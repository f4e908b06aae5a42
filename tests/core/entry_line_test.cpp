/*
 * Tests the line editor by putting an EntryLine into a known state, applying one key or a batch of
 * text, and comparing both the line and the returned Effect. The line holds text, cursor and
 * insert mode; the Effect tells the caller what to redraw, whether to beep and whether entry is
 * over. A table covers the editing keys one by one. Separate tests cover refused keys, word
 * movement, the 255-character limit, tabs and batches, where the result depends on longer text or
 * on several steps.
 */
#include "core/entry/entry_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/keys.h"

namespace qav {
namespace {

using Outcome = EntryLine::Outcome;
// As first_changed, this means that no cell needs redrawing, even if the cursor or the mode has
// changed.
constexpr std::size_t none = EntryLine::npos;

using testing::ch;
using testing::sc;
using testing::shown;

// Several of these keys have a control code in key_cases that acts alike, such as left and 0x1d,
// or home and 0x0b.
constexpr Key home = sc(71);
constexpr Key left = sc(75);
constexpr Key right = sc(77);
constexpr Key end = sc(79);
constexpr Key ins = sc(82);
constexpr Key del = sc(83);
constexpr Key ctrl_left = sc(115);
constexpr Key ctrl_right = sc(116);
constexpr Key ctrl_end = sc(117);

// A line holding text with the cursor at cursor, in the given mode, reached by typing.
EntryLine make_line(std::string_view text, std::size_t cursor, bool insert) {
    // A new line is empty and overwriting, with the cursor at 0.
    EntryLine line;
    line.insert_text(text);
    line.apply_key(home);
    // The cursor asked for must not lie past the end of the text: there Right appends a blank, and
    // the check of the text below would fail.
    for (std::size_t i = 0; i < cursor; ++i) line.apply_key(right);
    // Insert mode has to come last, since Home and Right both end it.
    if (insert) line.apply_key(ins);
    EXPECT_EQ(line.text(), text);
    EXPECT_EQ(line.cursor(), cursor);
    EXPECT_EQ(line.insert_mode(), insert);
    return line;
}

// One key press: the first four fields set up the line and name the key, the rest say what must
// come of it. The trailing defaults suit a key that neither ends the entry nor beeps, so that most
// rows can leave them out.
struct KeyCase {
    std::string text;
    std::size_t cursor;
    bool insert;
    Key key;
    std::string want_text;
    std::size_t want_cursor;
    bool want_insert;
    // Index, from 0, of the first cell that looks different afterwards, which need not be where
    // the edit took place; none if all look the same.
    std::size_t first_changed;
    Outcome outcome = Outcome::Continue;
    bool beep = false;
    bool toggle_labels = false;
};

// Some results are easy to break. Backspace at position 0 removes the character under the cursor,
// so "abc" becomes "bc". Right at the end of the line appends a blank, while Left at the start
// does nothing. The "\x01" stands apart from "bc" because b and c are hex digits and would be read
// as part of the escape.
const KeyCase key_cases[] = {
    // Typed characters.
    {"abc", 1, false, ch('x'), "axc", 2, false, 1},
    {"abc", 1, true, ch('x'), "axbc", 2, true, 1},
    {"abc", 3, false, ch('x'), "abcx", 4, false, 3},
    {"abc", 0, false, ch(0x01),
     "\x01"
     "bc",
     1, false, 0},
    {"", 0, false, ch(0xff), "\xff", 1, false, 0},
    {"abc", 1, false, ch('b'), "abc", 2, false, none},  // same character: nothing to redraw
    {"aab", 0, true, ch('a'), "aaab", 1, true, 2},      // the first two cells still show "aa"

    // Enter and break take the line as it is and end insert mode.
    {"abc", 1, true, ch('\r'), "abc", 1, false, none, Outcome::Enter},
    {"abc", 1, true, ch(0x03), "abc", 1, false, none, Outcome::Break},
    {"abc", 1, true, sc(0), "abc", 1, false, none, Outcome::Break},  // Ctrl+Break

    // Backspace and Del keep the mode.
    {"abc", 2, false, ch('\b'), "ac", 1, false, 1},
    {"abc", 2, true, ch('\b'), "ac", 1, true, 1},
    {"abc", 0, false, ch('\b'), "bc", 0, false, 0},
    {"", 0, true, ch('\b'), "", 0, true, none},
    {"abc", 1, true, del, "ac", 1, true, 1},
    {"abc", 3, false, del, "abc", 3, false, none},

    // Cursor movement ends insert mode.
    {"abc", 2, true, left, "abc", 1, false, none},
    {"abc", 2, false, ch(0x1d), "abc", 1, false, none},
    {"abc", 0, false, left, "abc", 0, false, none},
    {"abc", 1, true, right, "abc", 2, false, none},
    {"abc", 1, false, ch(0x1c), "abc", 2, false, none},
    {"abc", 3, false, right, "abc ", 4, false, 3},
    {"abc", 3, true, ch(0x1c), "abc ", 4, false, 3},
    {"abc", 2, true, home, "abc", 0, false, none},
    {"abc", 2, false, ch(0x0b), "abc", 0, false, none},
    {"abc", 1, true, end, "abc", 3, false, none},
    {"abc", 1, false, ch(0x0e), "abc", 3, false, none},
    {"ab cd", 5, true, ctrl_left, "ab cd", 3, false, none},
    {"ab cd", 5, false, ch(0x02), "ab cd", 3, false, none},
    {"ab cd", 0, true, ctrl_right, "ab cd", 3, false, none},
    {"ab cd", 0, false, ch(0x06), "ab cd", 3, false, none},

    // Deleting to the end and clearing end insert mode too.
    {"abcd", 1, true, ctrl_end, "a", 1, false, 1},
    {"abcd", 0, false, ch(0x05), "", 0, false, 0},
    {"abcd", 4, false, ctrl_end, "abcd", 4, false, none},
    {"abc", 2, true, ch(0x1b), "", 0, false, 0},
    {"abc", 2, false, ch(0x15), "", 0, false, 0},
    {"", 0, true, ch(0x1b), "", 0, false, none},

    // Mode switch.
    {"abc", 1, false, ins, "abc", 1, true, none},
    {"abc", 1, true, ins, "abc", 1, false, none},
    {"abc", 1, false, ch(0x12), "abc", 1, true, none},

    // Tab fills up to the next multiple of 8, replacing or pushing as the mode is.
    {"abcdefghij", 3, false, ch('\t'), "abc     ij", 8, false, 3},
    {"abc", 1, true, ch('\t'), "a       bc", 8, true, 1},
    {"ab", 2, false, ch('\t'), "ab      ", 8, false, 2},
    {"abcdefgh", 8, false, ch('\t'), "abcdefgh        ", 16, false, 8},
    {"x", 0, true, ch('\t'), "        x", 8, true, 0},
    {"abcdefghijk", 7, false, ch('\t'), "abcdefg ijk", 8, false, 7},

    // Ctrl+T leaves line and mode alone; Ctrl+J is ignored but ends insert mode.
    {"abc", 1, true, ch(0x14), "abc", 1, true, none, Outcome::Continue, false, true},
    {"abc", 1, true, ch('\n'), "abc", 1, false, none},
};

TEST(EntryLine, EachKeyHasItsEffect) {
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE("key " + shown(c.key) + " on \"" + c.text + "\" at " +
                     std::to_string(c.cursor) + (c.insert ? " inserting" : " overwriting"));
        EntryLine line = make_line(c.text, c.cursor, c.insert);
        EntryLine::Effect e = line.apply_key(c.key);
        EXPECT_EQ(line.text(), c.want_text);
        EXPECT_EQ(line.cursor(), c.want_cursor);
        EXPECT_EQ(line.insert_mode(), c.want_insert);
        EXPECT_EQ(e.first_changed, c.first_changed);
        // The length before the key lets the caller blank what is left over: Ctrl+End at 1 in
        // "abcd" leaves one character, and cells 1 to 3 must be cleared.
        EXPECT_EQ(e.old_length, c.text.size());
        EXPECT_EQ(e.outcome, c.outcome);
        EXPECT_EQ(e.beep, c.beep);
        EXPECT_EQ(e.toggle_labels, c.toggle_labels);
    }
}

// Keys without an editing meaning: some beep, the rest pass silently. Neither kind changes
// the line or the mode. The silent list holds the neighbours of the beeping ranges.
TEST(EntryLine, RefusedKeysBeepAndIgnoredKeysDoNot) {
    const std::vector<Key> beeping = {
        sc(72),  sc(73),  sc(80),  sc(81),  sc(118), sc(119),  sc(132),  sc(15),   sc(114),
        sc(3),   sc(16),  sc(25),  sc(30),  sc(38),  sc(44),   sc(50),   sc(120),  sc(129),
        sc(130), sc(131), sc(84),  sc(93),  sc(94),  sc(103),  sc(104),  sc(113),  sc(135),
        sc(136), sc(137), sc(138), sc(139), sc(140), ch(0x07), ch(0x0c), ch(0x1e), ch(0x1f)};
    // Ctrl+J passes silently as well but is not listed, because it ends insert mode, which the
    // loop below forbids; key_cases covers it.
    const std::vector<Key> silent = {sc(59), sc(64), sc(68),  sc(133), sc(134), sc(1),
                                     sc(2),  sc(4),  sc(14),  sc(26),  sc(29),  sc(39),
                                     sc(43), sc(51), sc(58),  sc(69),  sc(70),  sc(74),
                                     sc(76), sc(78), sc(141), sc(255), Key(),   ch(0)};
    for (bool beeps : {true, false}) {
        for (const Key key : beeps ? beeping : silent) {
            SCOPED_TRACE("key " + shown(key));
            // Starting inside the text and in insert mode makes an unwanted cursor step or mode
            // change visible.
            EntryLine line = make_line("abc", 1, true);
            EntryLine::Effect e = line.apply_key(key);
            EXPECT_EQ(e.beep, beeps);
            EXPECT_EQ(e.outcome, Outcome::Continue);
            EXPECT_FALSE(e.toggle_labels);
            EXPECT_EQ(e.first_changed, none);
            EXPECT_EQ(line.text(), "abc");
            EXPECT_EQ(line.cursor(), 1u);
            EXPECT_TRUE(line.insert_mode());
        }
    }
}

TEST(EntryLine, TypedCharactersArePrintableCodesAndElevenControlLetters) {
    const std::string typed_controls = "ADOPQSVWXYZ";
    for (int c = 0; c < 256; ++c) {
        // Code c is Ctrl with the c-th letter: 1 is A and 17 is Q, both typed, while 2 is B, which
        // moves by a word instead.
        bool control_letter =
            c >= 1 && c <= 26 && typed_controls.find(char('A' + c - 1)) != std::string::npos;
        SCOPED_TRACE(c);
        EXPECT_EQ(EntryLine::is_typed_character(ch(static_cast<std::uint8_t>(c))),
                  c >= 32 || control_letter);
        // The same number as a scan code is never text, whatever it means as a character.
        EXPECT_FALSE(EntryLine::is_typed_character(sc(static_cast<std::uint8_t>(c))));
    }
}

// Words are runs of ASCII letters and digits; everything else, code-page letters included,
// separates them.
TEST(EntryLine, WordMovementSkipsSeparatorsAndWords) {
    // The words start at 0, 4, 8 and 12. The byte 0x82 at 11 is a letter in the code page but
    // counts as a separator, so x is a word of its own.
    const std::string text = "ab  cd,.e1 \x82x";  // 13 characters
    struct Move {
        std::size_t from;
        std::size_t to_left;
        std::size_t to_right;
    };
    // Left goes to the start of the current word, or of the one before if the cursor is already at
    // a start or between words: 5 goes to 4, and 4 goes to 0. Right goes to the next word's start,
    // or to the end of the text if none follows: 12 goes to 13.
    const Move moves[] = {
        {0, 0, 4},  {1, 0, 4},  {2, 0, 4},   {3, 0, 4},   {4, 0, 8},   {5, 4, 8},    {6, 4, 8},
        {8, 4, 12}, {9, 8, 12}, {10, 8, 12}, {11, 8, 12}, {12, 8, 13}, {13, 12, 13},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.from);
        EntryLine to_left = make_line(text, m.from, false);
        to_left.apply_key(ctrl_left);
        EXPECT_EQ(to_left.cursor(), m.to_left);
        EntryLine to_right = make_line(text, m.from, false);
        to_right.apply_key(ctrl_right);
        EXPECT_EQ(to_right.cursor(), m.to_right);
    }

    // With no word to stop at, the movement runs to the ends of the line, 0 and 3.
    EntryLine separators = make_line(" ,;", 3, false);
    separators.apply_key(ctrl_left);
    EXPECT_EQ(separators.cursor(), 0u);
    separators.apply_key(ctrl_right);
    EXPECT_EQ(separators.cursor(), 3u);
}

TEST(EntryLine, TheLineNeverPassesItsLimit) {
    EntryLine line;
    for (std::size_t i = 0; i < EntryLine::max_length; ++i) {
        ASSERT_FALSE(line.apply_key(ch('7')).beep) << i;
    }
    ASSERT_EQ(line.text().size(), 255u);

    // A refused character changes nothing: the line is not cut and the cursor stays at the end.
    EntryLine::Effect typed = line.apply_key(ch('8'));
    EXPECT_TRUE(typed.beep);
    EXPECT_EQ(typed.first_changed, none);
    EXPECT_EQ(line.text(), std::string(255, '7'));
    EXPECT_EQ(line.cursor(), 255u);

    // Right would append a blank here, so the limit holds for it as well.
    EntryLine::Effect blank = line.apply_key(right);
    EXPECT_TRUE(blank.beep);
    EXPECT_EQ(line.text(), std::string(255, '7'));

    // Overwriting inside a full line is no growth; inserting is.
    line.apply_key(home);
    EXPECT_FALSE(line.apply_key(ch('1')).beep);
    line.apply_key(ins);
    EntryLine::Effect inserted = line.apply_key(ch('2'));
    EXPECT_TRUE(inserted.beep);
    // Being refused does not end insert mode, and the line keeps the 1 that was overwritten just
    // before.
    EXPECT_TRUE(line.insert_mode());
    EXPECT_EQ(line.text(), "1" + std::string(254, '7'));
    EXPECT_EQ(line.cursor(), 1u);
}

TEST(EntryLine, TabIsMadeWholeOrNotAtAll) {
    // From 240 the next stop is 248. Eight blanks replace eight characters, so the length stays
    // 255 and the last seven remain.
    EntryLine full = make_line(std::string(255, 'x'), 240, false);
    EXPECT_FALSE(full.apply_key(ch('\t')).beep);
    EXPECT_EQ(full.text(), std::string(240, 'x') + std::string(8, ' ') + std::string(7, 'x'));
    EXPECT_EQ(full.cursor(), 248u);

    // From 248 the next stop is 256, one past the limit, even though 7 blanks would fit.
    EntryLine::Effect past = full.apply_key(ch('\t'));
    EXPECT_TRUE(past.beep);
    EXPECT_EQ(past.first_changed, none);
    EXPECT_EQ(full.cursor(), 248u);

    // Inserting always adds the full width: 250 and 8 make 258, past the limit, so not even the
    // five blanks that would fit go in.
    EntryLine pushing = make_line(std::string(250, 'x'), 0, true);
    EXPECT_TRUE(pushing.apply_key(ch('\t')).beep);
    EXPECT_EQ(pushing.text(), std::string(250, 'x'));
    EXPECT_EQ(pushing.cursor(), 0u);

    // The largest line that still takes a full tab: 247 and 8 make exactly 255.
    EntryLine fitting = make_line(std::string(247, 'x'), 0, true);
    EXPECT_FALSE(fitting.apply_key(ch('\t')).beep);
    EXPECT_EQ(fitting.text().size(), 255u);
}

TEST(EntryLine, BatchGoesInAsOneChangeAndStopsAtTheLimit) {
    // In insert mode the batch goes in before the c, and the cursor ends up behind it, at 4. The
    // Effect describes the batch as a whole, with the length from before its first character.
    EntryLine inserting = make_line("abcd", 2, true);
    EntryLine::Effect e = inserting.insert_text("xy");
    EXPECT_EQ(inserting.text(), "abxycd");
    EXPECT_EQ(inserting.cursor(), 4u);
    EXPECT_EQ(e.first_changed, 2u);
    EXPECT_EQ(e.old_length, 4u);
    EXPECT_FALSE(e.beep);
    EXPECT_TRUE(inserting.insert_mode());

    // Overwriting past the end lengthens the line: x replaces d, then y and z are appended.
    EntryLine overwriting = make_line("abcd", 3, false);
    e = overwriting.insert_text("xyz");
    EXPECT_EQ(overwriting.text(), "abcxyz");
    EXPECT_EQ(e.first_changed, 3u);

    // Unlike a tab, a batch goes in as far as it fits: five of the ten characters are taken up to
    // 255, and the beep reports the rest as lost.
    EntryLine near_full = make_line(std::string(250, '1'), 250, false);
    e = near_full.insert_text("0123456789");
    EXPECT_TRUE(e.beep);
    EXPECT_EQ(near_full.text(), std::string(250, '1') + "01234");
    EXPECT_EQ(near_full.cursor(), 255u);
    EXPECT_EQ(e.first_changed, 250u);
    EXPECT_EQ(e.old_length, 250u);

    // The batch overwrites positions 100 to 254 and ends right at the limit; nothing is lost, so
    // there is no beep.
    EntryLine full = make_line(std::string(255, '1'), 100, false);
    e = full.insert_text(std::string(155, '2'));
    EXPECT_FALSE(e.beep);
    EXPECT_EQ(full.text(), std::string(100, '1') + std::string(155, '2'));
}

TEST(EntryLine, EnterTakesTheWholeLineWhereverTheCursorIs) {
    EntryLine line;
    line.insert_text("123");
    // Leaves the cursor at 1, so that cutting the line at the cursor would give "1" instead of
    // "123".
    line.apply_key(left);
    line.apply_key(left);
    EntryLine::Effect e = line.apply_key(ch('\r'));
    EXPECT_EQ(e.outcome, Outcome::Enter);
    EXPECT_EQ(line.text(), "123");
}

TEST(EntryLine, ShorteningReportsWhatToBlank) {
    // The text from 3 on moves one cell left, so the cells from 3 must be redrawn and the old last
    // cell, 7, blanked.
    EntryLine line = make_line("12345678", 3, false);
    EntryLine::Effect e = line.apply_key(del);
    EXPECT_EQ(e.first_changed, 3u);
    EXPECT_EQ(e.old_length, 8u);
    EXPECT_EQ(line.text(), "1235678");

    // Deleting a character equal to its right neighbour changes only the last cell.
    EntryLine repeated = make_line("1222", 1, false);
    // Cells 0 to 2 read "122" before and after. The first difference is cell 3, which lies past
    // the new text, so there is nothing to redraw but a blank.
    e = repeated.apply_key(del);
    EXPECT_EQ(repeated.text(), "122");
    EXPECT_EQ(e.first_changed, 3u);
    EXPECT_EQ(e.old_length, 4u);
}

}  // namespace
}  // namespace qav
