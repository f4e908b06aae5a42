#include "runtime/number_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/keys/key_record.h"
#include "runtime/console.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_host.h"

namespace qav {
namespace {

using testing::row_text;
using testing::row_trimmed;
using testing::run_program_on;
using testing::ScriptedHost;

// A prompt as long as the menus' (answer_prompt): the typed text starts in column 46, so 35
// characters fit on its row.
const std::string prompt = std::string(29, ' ') + "Your answer is  ";
constexpr std::size_t first_row_room = 35;

// Keys as an xterm sends them.
const std::string home = "\x1b[H";
const std::string left = "\x1b[D";
const std::string right = "\x1b[C";
const std::string end = "\x1b[F";
const std::string ins = "\x1b[2~";
const std::string del = "\x1b[3~";
const std::string ctrl_end = "\x1b[1;5F";
constexpr char ctrl_t = 20;
constexpr char esc = 27;  // alone at the end of what is typed, so it is no Alt prefix

// Digits in a repeating pattern, so a misplaced wrap shows as a shifted row.
std::string pattern(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + i % 10);
    return text;
}

const TextScreen& screen() {
    return console().screen();
}

std::string row(int r) {
    return row_trimmed(screen(), r);
}

// The rows an entry of `text` behind the prompt on `first_row` must show: the prompt row, the
// wrapped rows, and the row below them blank (nothing left over from a longer line).
void expect_entry(int first_row, std::string_view text) {
    std::vector<std::string> rows{prompt + std::string(text.substr(0, first_row_room))};
    for (std::size_t p = first_row_room; p < text.size(); p += screen_columns)
        rows.emplace_back(text.substr(p, screen_columns));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string shown = rows[i];
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(row(first_row + static_cast<int>(i)), shown) << "row " << first_row + i;
    }
    const int below = first_row + static_cast<int>(rows.size());
    if (below <= viewport_rows) {
        EXPECT_EQ(row(below), "") << "row " << below;
    }
}

struct Entry {
    int exit_code;
    std::vector<int> values;
};

// Runs read_integer `reads` times with the prompt starting on `start_row` (after `setup`),
// then ends the program so that a transcript is written out. The exit code is -1 when the
// entry was left waiting for keys.
Entry read_numbers(ScriptedHost& host, int reads, int start_row = 5,
                   const std::function<void()>& setup = {}) {
    Entry entry{0, {}};
    entry.exit_code = run_program_on(host, [&] {
        if (setup) setup();
        console().screen().set_cursor(start_row, 1);
        for (int i = 0; i < reads; ++i) entry.values.push_back(read_integer(prompt));
        end_program();
    });
    return entry;
}

TEST(NumberEntry, RefusalLeavesABlankRowTheMessagesAndAsksAgain) {
    struct Case {
        std::string entry;
        int start_row;
        std::vector<std::string> below;  // the rows under the refused entry, before the new one
        int entry_row;                   // where the refused entry stands in the end
    };
    const Case cases[] = {
        {"abc", 5, {"", "Redo from start"}, 5},
        {"40000", 5, {"", "Overflow", "Redo from start"}, 5},
        {"2.5%", 5, {"", "Type mismatch", "Redo from start"}, 5},
        {"12 x", 5, {"", "Redo from start"}, 5},
        // On the last row every line end scrolls: the layout moves up as a whole.
        {"abc", 24, {"", "Redo from start"}, 20},
        {"40000", 24, {"", "Overflow", "Redo from start"}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + " from row " + std::to_string(c.start_row));
        ScriptedHost host;
        host.type_ahead(c.entry + "\r7\r");
        const Entry result = read_numbers(host, 1, c.start_row);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.values, std::vector<int>{7});
        int r = c.entry_row;
        EXPECT_EQ(row(r++), prompt + c.entry);
        for (const std::string& text : c.below) EXPECT_EQ(row(r++), text);
        EXPECT_EQ(row(r++), prompt + "7");
        EXPECT_EQ(screen().cursor_row(), r);
        EXPECT_EQ(screen().cursor_column(), 1);
    }
}

TEST(NumberEntry, LongLineWrapsAndScrollsTheViewportAtTheBottom) {
    struct Case {
        int start_row;
        std::size_t length;
        int scrolls;
    };
    const Case cases[] = {{5, 50, 0}, {5, 200, 0}, {24, 50, 1}, {24, 200, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " from row " + std::to_string(c.start_row));
        ScriptedHost host;
        host.type_ahead(pattern(c.length));
        const auto number_rows = [] {
            for (int r = 1; r <= 4; ++r) print_line("line " + std::to_string(r));
        };
        EXPECT_EQ(read_numbers(host, 1, c.start_row, number_rows).exit_code, -1);
        expect_entry(c.start_row - c.scrolls, pattern(c.length));
        EXPECT_EQ(row(1), "line " + std::to_string(1 + c.scrolls));
    }
}

TEST(NumberEntry, EditingRedrawsTheChangeAndBlanksWhatTheLineNoLongerCovers) {
    const std::string fifty = pattern(50);
    struct Case {
        const char* name;
        std::string keys;
        std::string shown;
    };
    const Case cases[] = {
        {"Home, Del", "12345" + home + del, "2345"},
        {"two Backspaces", "12345\b\b", "123"},
        {"Backspace at 0", "12345" + home + "\b", "2345"},
        {"insert at the start", "12345" + home + ins + "9", "912345"},
        {"overwrite in the middle", "12345" + left + left + "9", "12395"},
        {"Esc", "12345" + std::string(1, esc), ""},
        {"Ctrl+End from the middle", "12345" + left + left + left + ctrl_end, "12"},
        {"Del pulls the wrapped row back", fifty + home + del, fifty.substr(1)},
        {"Ctrl+End blanks the wrapped row", fifty + home + ctrl_end, ""},
        {"insert pushes the wrapped row on", fifty + home + ins + "x", "x" + fifty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.type_ahead(c.keys);
        EXPECT_EQ(read_numbers(host, 1).exit_code, -1);
        expect_entry(5, c.shown);
    }
}

TEST(NumberEntry, EnterTakesTheWholeLineAndEndsItFromTheCursorRow) {
    const std::string spread = "1" + std::string(40, ' ') + "2";  // 42 characters: two rows
    struct Case {
        const char* name;
        std::string keys;
        int value;
        int next_row;  // where the line end puts the cursor
    };
    const Case cases[] = {
        {"cursor inside one row", "123" + left + left, 123, 6},
        {"cursor at 0 of a wrapped line", spread + home, 12, 6},
        {"cursor on the wrapped row", spread + home + end, 12, 7},
        {"cursor after Right's blank", "12" + right + right, 12, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.type_ahead(c.keys + "\r");
        const Entry result = read_numbers(host, 1);
        EXPECT_EQ(result.values, std::vector<int>{c.value});
        EXPECT_EQ(screen().cursor_row(), c.next_row);
        EXPECT_EQ(screen().cursor_column(), 1);
    }
}

TEST(NumberEntry, The256thCharacterBeepsAndIsLeftOut) {
    for (const std::size_t typed : {std::size_t{255}, std::size_t{256}}) {
        SCOPED_TRACE(typed);
        ScriptedHost host;
        host.type_ahead(pattern(typed));
        EXPECT_EQ(read_numbers(host, 1).exit_code, -1);
        EXPECT_EQ(std::count(host.output.begin(), host.output.end(), '\a'), typed == 256 ? 1 : 0);
        expect_entry(5, pattern(255));
    }
}

TEST(NumberEntry, CtrlTShowsAndRemovesTheLabelRowAndKeepsTheLine) {
    for (const int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        ScriptedHost host;
        host.type_ahead("12" + std::string(static_cast<std::size_t>(presses), ctrl_t) + "3");
        EXPECT_EQ(read_numbers(host, 1).exit_code, -1);
        expect_entry(5, "123");
        const std::string labels = row_text(screen(), 25);
        if (presses == 1) {
            EXPECT_EQ(labels.substr(0, 2), "1 ");
            EXPECT_EQ(labels.substr(71, 4), " 10 ");
        } else {
            EXPECT_EQ(row(25), "");
        }
    }
}

TEST(NumberEntry, CtrlCBreaksAtTheCursorAndEndsAfterOneMoreKey) {
    struct Case {
        const char* name;
        std::string keys;
        std::string later;  // what arrives once the program waits for its key
        std::string shown;
        int exit_code;
    };
    const Case cases[] = {
        {"at the end of the text", "12\x03", "k", "12*Break*", 0},
        {"inside the text", "1234" + left + left + "\x03", "k", "12*Break*", 0},
        {"keys typed ahead are not the key", "12\x03kk", "", "12*Break*", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.type_ahead(c.keys);
        if (!c.later.empty()) host.type_later(c.later);
        EXPECT_EQ(read_numbers(host, 1).exit_code, c.exit_code);
        EXPECT_EQ(row(5), prompt + c.shown);
        EXPECT_EQ(row(6), "Hit any key to return to system");
        EXPECT_EQ(host.restored, c.exit_code == 0);
    }
}

// A console's Ctrl+Break (code 0, scan code 0) breaks the entry as Ctrl+C does.
TEST(NumberEntry, CtrlBreakFromAConsoleKeyboardBreaks) {
    ScriptedHost host;
    host.pc_keys = true;
    host.type_keys_ahead({Key::character('1'), Key::character('2'), ctrl_break_key});
    host.type_keys_later({Key::character('k')});
    EXPECT_EQ(read_numbers(host, 1).exit_code, 0);
    EXPECT_EQ(row(5), prompt + "12*Break*");
    EXPECT_EQ(row(6), "Hit any key to return to system");
}

// "*Break*" goes on from the cursor like typed text: no line end first near the row's end.
TEST(NumberEntry, BreakNearTheRowEndWrapsInsteadOfMovingDown) {
    ScriptedHost host;
    host.type_ahead(std::string(29, '7') + "\x03");
    host.type_later("k");
    EXPECT_EQ(read_numbers(host, 1).exit_code, 0);
    EXPECT_EQ(row(5), prompt + std::string(29, '7') + "*Break");
    EXPECT_EQ(row(6), "*");
    EXPECT_EQ(row(7), "Hit any key to return to system");
}

TEST(NumberEntry, TypedAheadBurstIsDrawnInOneFrame) {
    ScriptedHost host;
    host.type_later(pattern(200));  // arrives while the entry waits with the prompt shown
    EXPECT_EQ(read_numbers(host, 1).exit_code, -1);
    EXPECT_EQ(host.writes, 2);  // the prompt's frame, then one for all 200 characters
    expect_entry(5, pattern(200));
}

TEST(NumberEntry, RedirectedInputEndsEntriesAtCrLfCrAndLoneLf) {
    struct Case {
        std::string input;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"12\r\n7\n", {12, 7}},
        {"1\n\n-5\r\r\n3\n", {1, 0, -5, 0, 3}},
        {"1\b2\r\n", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScriptedHost host;
        host.input_terminal = false;
        host.type_ahead(c.input);
        const Entry result = read_numbers(host, static_cast<int>(c.values.size()));
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.values, c.values);
    }
}

// Only the line feed right after the carriage return is skipped: once a footer has taken a
// byte in between, a line feed is an entry of its own again.
TEST(NumberEntry, LineFeedIsSkippedOnlyDirectlyAfterACarriageReturn) {
    ScriptedHost host;
    host.input_terminal = false;
    host.type_ahead("3\r\n\n");
    std::vector<int> values;
    EXPECT_EQ(run_program_on(host,
                             [&] {
                                 values.push_back(read_integer("?"));
                                 wait_key();  // takes the line feed of the pair
                                 values.push_back(read_integer("?"));
                                 end_program();
                             }),
              0);
    EXPECT_EQ(values, (std::vector<int>{3, 0}));
}

TEST(NumberEntry, EndOfRedirectedInputIsAFatalError) {
    for (const bool output_terminal : {true, false}) {
        SCOPED_TRACE(output_terminal ? "screen" : "transcript");
        ScriptedHost host;
        host.input_terminal = false;
        host.output_terminal = output_terminal;
        host.type_ahead("12");
        EXPECT_EQ(read_numbers(host, 1).exit_code, 1);
        const std::string report = "Input past end of file in module QAVTESTS at address ";
        if (output_terminal) {
            EXPECT_EQ(row(5), prompt + "12");
            EXPECT_EQ(row(6).substr(0, report.size()), report);
        } else {
            const std::string start = prompt + "12\r\n" + report;
            EXPECT_EQ(host.output.substr(0, start.size()), start);
            EXPECT_TRUE(host.output.ends_with("\r\n")) << host.output;
        }
    }
}

TEST(NumberEntry, RedirectedOutputIsATranscriptOfPromptsEchoesAndLineEnds) {
    ScriptedHost host;
    host.input_terminal = false;
    host.output_terminal = false;
    // The last entry is longer than the rest of the prompt's row: it goes on behind the prompt.
    const std::string long_entry = std::string(44, '0') + "12";
    host.type_ahead("abc\r\n40000\n" + long_entry + "\r\n");
    const Entry result = read_numbers(host, 1);
    EXPECT_EQ(result.values, std::vector<int>{12});
    EXPECT_EQ(host.output, prompt + "abc\r\n\r\nRedo from start\r\n" + prompt +
                               "40000\r\n\r\nOverflow\r\nRedo from start\r\n" + prompt +
                               long_entry + "\r\n");
}

}  // namespace
}  // namespace qav
