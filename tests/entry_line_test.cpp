/*
 * Drives an EntryLine with key strings and checks the text, cursor and insert mode it ends up
 * with, together with the Effect each call returns. Tests that need a given starting state get it
 * from make_line, which reaches it through the same calls a user's typing would make. The Effect
 * is checked as a redraw instruction: the first cell that differs, the length before the change,
 * and whether to beep, finish or toggle the labels. One table covers the keys that edit, and
 * separate tests cover refused keys, word movement, the 255-character limit, Tab, batches of text
 * and shortening.
 */
#include "core/entry_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qav {
namespace {

using Outcome = EntryLine::Outcome;
// As first_changed this means that no cell on screen differs, so there is nothing to redraw.
constexpr std::size_t none = EntryLine::npos;

// An extended key is two bytes, a zero and then the scan code. The brace list keeps the leading
// zero, which a plain C string would take as its end, and the cast lets codes above 127 through,
// so ext(132) works as well as ext(71).
std::string ext(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

// These strings must stand above key_cases. Objects at namespace scope in one file are initialised
// in the order they are written, and the table copies these while it is being built.
const std::string home = ext(71);
const std::string left = ext(75);
const std::string right = ext(77);
const std::string end = ext(79);
const std::string ins = ext(82);
const std::string del = ext(83);
const std::string ctrl_left = ext(115);
const std::string ctrl_right = ext(116);
const std::string ctrl_end = ext(117);

// A line holding text with the cursor at cursor, in the given mode, reached by typing.
EntryLine make_line(std::string_view text, std::size_t cursor, bool insert) {
    // The order of steps matters. Home brings the cursor to 0 after the text has gone in, and Ins
    // comes last because cursor movement ends insert mode. Cursor must not exceed the length of
    // text: Right at the end of the line appends a blank, so the text check below would fail.
    EntryLine line;
    line.insert_text(text);
    line.apply_key(home);
    for (std::size_t i = 0; i < cursor; ++i) line.apply_key(right);
    if (insert) line.apply_key(ins);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a line.
    EXPECT_EQ(line.text(), text);
    EXPECT_EQ(line.cursor(), cursor);
    EXPECT_EQ(line.insert_mode(), insert);
    return line;
}

// Makes a key readable in failure messages by writing unprintable bytes as a backslash and the
// decimal code: ext(71) becomes \0G and Escape becomes \27. Reading the bytes as unsigned char
// keeps codes above 127 from turning negative.
std::string shown(std::string_view key) {
    std::string out;
    for (unsigned char c : key)
        out += (c < 32 || c > 126) ? "\\" + std::to_string(c) : std::string(1, c);
    return out;
}

// One key pressed on one starting line, and the state and Effect that must follow. The last three
// fields have defaults, so a row names them just when the key does more than edit; since they are
// positional, a row that sets toggle_labels must also spell out outcome and beep.
struct KeyCase {
    std::string text;
    std::size_t cursor;
    bool insert;
    std::string key;
    std::string want_text;
    std::size_t want_cursor;
    bool want_insert;
    // Index of the first cell whose character differs between the old and the new line, which may
    // lie to the right of the place that was edited.
    std::size_t first_changed;
    Outcome outcome = Outcome::Continue;
    bool beep = false;
    bool toggle_labels = false;
};

// Some rows are easy to misread. Backspace at column 0 deletes the character under the cursor, and
// Right at the end of the line appends a blank and reports it as a change. The literal "\x01" is
// kept apart from "bc" because b and c are hex digits and would be read as part of the escape.
const KeyCase key_cases[] = {
    // Typed characters.
    {"abc", 1, false, "x", "axc", 2, false, 1},
    {"abc", 1, true, "x", "axbc", 2, true, 1},
    {"abc", 3, false, "x", "abcx", 4, false, 3},
    {"abc", 0, false, "\x01",
     "\x01"
     "bc",
     1, false, 0},
    {"", 0, false, "\xff", "\xff", 1, false, 0},
    {"abc", 1, false, "b", "abc", 2, false, none},  // same character: nothing to redraw
    {"aab", 0, true, "a", "aaab", 1, true, 2},      // the first two cells still show "aa"

    // Enter and break take the line as it is and end insert mode.
    {"abc", 1, true, "\r", "abc", 1, false, none, Outcome::Enter},
    {"abc", 1, true, "\x03", "abc", 1, false, none, Outcome::Break},

    // Backspace and Del keep the mode.
    {"abc", 2, false, "\b", "ac", 1, false, 1},
    {"abc", 2, true, "\b", "ac", 1, true, 1},
    {"abc", 0, false, "\b", "bc", 0, false, 0},
    {"", 0, true, "\b", "", 0, true, none},
    {"abc", 1, true, del, "ac", 1, true, 1},
    {"abc", 3, false, del, "abc", 3, false, none},

    // Cursor movement ends insert mode.
    {"abc", 2, true, left, "abc", 1, false, none},
    {"abc", 2, false, "\x1d", "abc", 1, false, none},
    {"abc", 0, false, left, "abc", 0, false, none},
    {"abc", 1, true, right, "abc", 2, false, none},
    {"abc", 1, false, "\x1c", "abc", 2, false, none},
    {"abc", 3, false, right, "abc ", 4, false, 3},
    {"abc", 3, true, "\x1c", "abc ", 4, false, 3},
    {"abc", 2, true, home, "abc", 0, false, none},
    {"abc", 2, false, "\x0b", "abc", 0, false, none},
    {"abc", 1, true, end, "abc", 3, false, none},
    {"abc", 1, false, "\x0e", "abc", 3, false, none},
    {"ab cd", 5, true, ctrl_left, "ab cd", 3, false, none},
    {"ab cd", 5, false, "\x02", "ab cd", 3, false, none},
    {"ab cd", 0, true, ctrl_right, "ab cd", 3, false, none},
    {"ab cd", 0, false, "\x06", "ab cd", 3, false, none},

    // Deleting to the end and clearing end insert mode too.
    {"abcd", 1, true, ctrl_end, "a", 1, false, 1},
    {"abcd", 0, false, "\x05", "", 0, false, 0},
    {"abcd", 4, false, ctrl_end, "abcd", 4, false, none},
    {"abc", 2, true, "\x1b", "", 0, false, 0},
    {"abc", 2, false, "\x15", "", 0, false, 0},
    {"", 0, true, "\x1b", "", 0, false, none},

    // Mode switch.
    {"abc", 1, false, ins, "abc", 1, true, none},
    {"abc", 1, true, ins, "abc", 1, false, none},
    {"abc", 1, false, "\x12", "abc", 1, true, none},

    // Tab fills up to the next multiple of 8, replacing or pushing as the mode is.
    {"abcdefghij", 3, false, "\t", "abc     ij", 8, false, 3},
    {"abc", 1, true, "\t", "a       bc", 8, true, 1},
    {"ab", 2, false, "\t", "ab      ", 8, false, 2},
    {"abcdefgh", 8, false, "\t", "abcdefgh        ", 16, false, 8},
    {"x", 0, true, "\t", "        x", 8, true, 0},
    {"abcdefghijk", 7, false, "\t", "abcdefg ijk", 8, false, 7},

    // Ctrl+T leaves line and mode alone; Ctrl+J is ignored but ends insert mode.
    {"abc", 1, true, "\x14", "abc", 1, true, none, Outcome::Continue, false, true},
    {"abc", 1, true, "\n", "abc", 1, false, none},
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
        // The length before the key is reported even when nothing changed, so each row can compare
        // it with its starting text.
        EXPECT_EQ(e.old_length, c.text.size());
        EXPECT_EQ(e.outcome, c.outcome);
        EXPECT_EQ(e.beep, c.beep);
        EXPECT_EQ(e.toggle_labels, c.toggle_labels);
    }
}

// Keys without an editing meaning: some beep, the rest pass silently. Neither kind changes
// the line or the mode. The silent list holds the neighbours of the beeping ranges.
TEST(EntryLine, RefusedKeysBeepAndIgnoredKeysDoNot) {
    const std::vector<std::string> beeping = {
        ext(72),  ext(73),  ext(80),  ext(81),  ext(118), ext(119), ext(132), ext(15),  ext(114),
        ext(3),   ext(16),  ext(25),  ext(30),  ext(38),  ext(44),  ext(50),  ext(120), ext(129),
        ext(130), ext(131), ext(84),  ext(93),  ext(94),  ext(103), ext(104), ext(113), ext(135),
        ext(136), ext(137), ext(138), ext(139), ext(140), "\x07",   "\x0c",   "\x1e",   "\x1f"};
    // The last entries are not well-formed keys: an empty string, a lone zero, two ordinary
    // characters, and three bytes that begin like Home. That last one must not be taken for Home
    // by its first two bytes; its explicit length keeps the text after the leading zero.
    const std::vector<std::string> silent = {ext(59),
                                             ext(64),
                                             ext(68),
                                             ext(133),
                                             ext(134),
                                             ext(0),
                                             ext(1),
                                             ext(2),
                                             ext(4),
                                             ext(14),
                                             ext(26),
                                             ext(29),
                                             ext(39),
                                             ext(43),
                                             ext(51),
                                             ext(58),
                                             ext(69),
                                             ext(70),
                                             ext(74),
                                             ext(76),
                                             ext(78),
                                             ext(141),
                                             ext(255),
                                             "",
                                             std::string(1, '\0'),
                                             "ab",
                                             std::string("\0\x47\x47", 3)};
    for (bool beeps : {true, false}) {
        for (const std::string& key : beeps ? beeping : silent) {
            SCOPED_TRACE("key " + shown(key));
            // Starting in the middle of the text and in insert mode makes a stray edit, a cursor
            // movement in either direction or a lost mode visible.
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
    // Control codes 1 to 26 stand for A to Z, so A is 1 and Z is 26. The letters missing here,
    // such as B (2) and M (13), belong to codes that edit, end the entry, beep or are ignored.
    const std::string typed_controls = "ADOPQSVWXYZ";
    for (int c = 0; c < 256; ++c) {
        bool control_letter =
            c >= 1 && c <= 26 && typed_controls.find(char('A' + c - 1)) != std::string::npos;
        SCOPED_TRACE(c);
        EXPECT_EQ(EntryLine::is_typed_character(std::string(1, static_cast<char>(c))),
                  c >= 32 || control_letter);
        // A two-byte key is not typed text even when its second byte is printable, as in ext(71),
        // whose second byte is G.
        EXPECT_FALSE(EntryLine::is_typed_character(ext(c)));
    }
}

// Words are runs of ASCII letters and digits; everything else, code-page letters included,
// separates them.
TEST(EntryLine, WordMovementSkipsSeparatorsAndWords) {
    // Words start at 0, 4, 8 and 12; the byte at 11 is a separator although it is a letter in the
    // code page.
    const std::string text = "ab  cd,.e1 \x82x";  // 13 characters
    struct Move {
        std::size_t from;
        std::size_t to_left;
        std::size_t to_right;
    };
    // Left goes to the start of the current word, or of the previous one if the cursor is already
    // there: from 5 to 4, from 4 to 0. Right goes to the start of the next word, or to the end of
    // the line if there is none: from 12 to 13. At 13 it stays, where the plain Right key would
    // append a blank.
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

    // Without a word to stop at, the movement runs to the ends of the line.
    EntryLine separators = make_line(" ,;", 3, false);
    separators.apply_key(ctrl_left);
    EXPECT_EQ(separators.cursor(), 0u);
    separators.apply_key(ctrl_right);
    EXPECT_EQ(separators.cursor(), 3u);
}

TEST(EntryLine, TheLineNeverPassesItsLimit) {
    EntryLine line;
    for (std::size_t i = 0; i < EntryLine::max_length; ++i) {
        ASSERT_FALSE(line.apply_key("7").beep) << i;
    }
    ASSERT_EQ(line.text().size(), 255u);

    EntryLine::Effect typed = line.apply_key("8");
    EXPECT_TRUE(typed.beep);
    EXPECT_EQ(typed.first_changed, none);
    EXPECT_EQ(line.text(), std::string(255, '7'));
    EXPECT_EQ(line.cursor(), 255u);

    // Right at the end would append a blank, which counts as growth and is refused like a typed
    // character.
    EntryLine::Effect blank = line.apply_key(right);
    EXPECT_TRUE(blank.beep);
    EXPECT_EQ(line.text(), std::string(255, '7'));

    // Overwriting inside a full line is no growth; inserting is.
    line.apply_key(home);
    EXPECT_FALSE(line.apply_key("1").beep);
    line.apply_key(ins);
    // The refused insertion leaves the mode on and the cursor at 1, just after the overwritten
    // first character.
    EntryLine::Effect inserted = line.apply_key("2");
    EXPECT_TRUE(inserted.beep);
    EXPECT_TRUE(line.insert_mode());
    EXPECT_EQ(line.text(), "1" + std::string(254, '7'));
    EXPECT_EQ(line.cursor(), 1u);
}

TEST(EntryLine, TabIsMadeWholeOrNotAtAll) {
    // Column 240 is itself a tab stop, so Tab covers the eight cells 240 to 247 and the length
    // stays 255.
    EntryLine full = make_line(std::string(255, 'x'), 240, false);
    EXPECT_FALSE(full.apply_key("\t").beep);
    EXPECT_EQ(full.text(), std::string(240, 'x') + std::string(8, ' ') + std::string(7, 'x'));
    EXPECT_EQ(full.cursor(), 248u);

    // From 248 the next stop is 256, one past the limit, even though 7 blanks would fit.
    EntryLine::Effect past = full.apply_key("\t");
    EXPECT_TRUE(past.beep);
    EXPECT_EQ(past.first_changed, none);
    EXPECT_EQ(full.cursor(), 248u);

    // In insert mode the whole line is pushed along, so 250 + 8 = 258 is too long although the
    // cursor is at 0.
    EntryLine pushing = make_line(std::string(250, 'x'), 0, true);
    EXPECT_TRUE(pushing.apply_key("\t").beep);
    EXPECT_EQ(pushing.text(), std::string(250, 'x'));
    EXPECT_EQ(pushing.cursor(), 0u);

    // 247 + 8 = 255 reaches the limit exactly and is allowed.
    EntryLine fitting = make_line(std::string(247, 'x'), 0, true);
    EXPECT_FALSE(fitting.apply_key("\t").beep);
    EXPECT_EQ(fitting.text().size(), 255u);
}

TEST(EntryLine, BatchGoesInAsOneChangeAndStopsAtTheLimit) {
    EntryLine inserting = make_line("abcd", 2, true);
    EntryLine::Effect e = inserting.insert_text("xy");
    EXPECT_EQ(inserting.text(), "abxycd");
    EXPECT_EQ(inserting.cursor(), 4u);
    EXPECT_EQ(e.first_changed, 2u);
    EXPECT_EQ(e.old_length, 4u);
    EXPECT_FALSE(e.beep);
    EXPECT_TRUE(inserting.insert_mode());

    // The first character replaces the d and the other two extend the line, giving six characters.
    EntryLine overwriting = make_line("abcd", 3, false);
    e = overwriting.insert_text("xyz");
    EXPECT_EQ(overwriting.text(), "abcxyz");
    EXPECT_EQ(e.first_changed, 3u);

    // Unlike Tab, a batch is cut rather than refused: five of the ten characters fit, the rest are
    // dropped, and the beep comes along with a reported change.
    EntryLine near_full = make_line(std::string(250, '1'), 250, false);
    e = near_full.insert_text("0123456789");
    EXPECT_TRUE(e.beep);
    EXPECT_EQ(near_full.text(), std::string(250, '1') + "01234");
    EXPECT_EQ(near_full.cursor(), 255u);
    EXPECT_EQ(e.first_changed, 250u);
    EXPECT_EQ(e.old_length, 250u);

    // Overwriting from 100 with 155 characters ends exactly at 255, so nothing is dropped and
    // there is no beep.
    EntryLine full = make_line(std::string(255, '1'), 100, false);
    e = full.insert_text(std::string(155, '2'));
    EXPECT_FALSE(e.beep);
    EXPECT_EQ(full.text(), std::string(100, '1') + std::string(155, '2'));
}

// The cursor is at 1 when Enter arrives, and the characters to its right must still be part of the
// entry.
TEST(EntryLine, EnterTakesTheWholeLineWhereverTheCursorIs) {
    EntryLine line;
    line.insert_text("123");
    line.apply_key(left);
    line.apply_key(left);
    EntryLine::Effect e = line.apply_key("\r");
    EXPECT_EQ(e.outcome, Outcome::Enter);
    EXPECT_EQ(line.text(), "123");
}

// The Effect does not give the new length; it follows from text(). Here the old length is 8 and
// the new one 7, so cells 3 to 6 need rewriting and cell 7 needs blanking.
TEST(EntryLine, ShorteningReportsWhatToBlank) {
    EntryLine line = make_line("12345678", 3, false);
    EntryLine::Effect e = line.apply_key(del);
    EXPECT_EQ(e.first_changed, 3u);
    EXPECT_EQ(e.old_length, 8u);
    EXPECT_EQ(line.text(), "1235678");

    // Deleting a character equal to its right neighbour changes only the last cell.
    EntryLine repeated = make_line("1222", 1, false);
    e = repeated.apply_key(del);
    EXPECT_EQ(repeated.text(), "122");
    EXPECT_EQ(e.first_changed, 3u);
    EXPECT_EQ(e.old_length, 4u);
}

}  // namespace
}  // namespace qav
