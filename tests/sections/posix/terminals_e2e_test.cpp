// The built programs on the terminals users have, each with its own description: the keys
// they send, the colours and erasing they have, and keypad-transmit mode on while the program
// runs and off at every ending.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/menu.h"
#include "tests/support/pty_terminal.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;

const std::string words_title = "         QAV's Papertrove                      Lexplay MENU";
const std::string colours_title = "                     QAV's Anthologium   Screen Colors MENU";
const std::string lubes_title =
    "         QAV's Papertrove                                  Oxbree MENU";
const std::string engine_flush_first =
    "           Every engine that has run on petroleum oil carries";

struct Described {
    const char* term;
    bool bce;
};
const Described terminals[] = {
    {"xterm-256color", true},
    {"st-256color", true},
    {"alacritty", true},
    {"screen", false},
    {"screen.xterm-256color", false},
    {"tmux-256color", false},
    {"linux", true},
    {"vt100", false},
};

PtyTerminal::Options on(const Described& d) {
    PtyTerminal::Options options;
    options.term = d.term;
    options.back_colour_erase = d.bce;
    return options;
}

int row_with(const PtyTerminal& t, const std::string& text) {
    for (int row = 1; row <= 25; ++row)
        if (t.row(row) == text) return row;
    return 0;
}

// QAVWORDS through its menus on each terminal: the screens right, the cursor shown where the
// description allows it, keypad-transmit mode on while it waits and off when it has ended,
// and nothing sent that the description lacks.
TEST(TerminalsEndToEnd, MenusOnEveryDescribedTerminal) {
    for (const Described& d : terminals) {
        SCOPED_TRACE(d.term);
        PtyTerminal t(QAVWORDS_PATH, on(d));
        ASSERT_TRUE(t.wait_for_row(8, words_title)) << t.screen_text();
        const testing::TerminalEmulator& e = t.emulator();
        const bool has_keypad_mode = std::string(d.term) != "linux";
        EXPECT_EQ(e.keypad_transmit(), has_keypad_mode);
        t.send("28\r");
        ASSERT_TRUE(t.wait_for_row(8, colours_title)) << t.screen_text();
        t.send("2\r");  // Color 0, 1: black on blue
        const bool colour = std::string(d.term) != "vt100";
        if (colour) {
            ASSERT_TRUE(t.wait_until([&] {
                for (int row = 1; row <= 25; ++row)
                    for (int column = 1; column <= 80; ++column)
                        if (t.background(row, column) != 1) return false;
                return true;
            })) << "a cell not blue";
        }
        ASSERT_TRUE(t.wait_for_row(8, colours_title)) << t.screen_text();
        t.send("30\r");
        const int status = t.wait_exit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_FALSE(e.keypad_transmit());
        EXPECT_EQ(e.keypad_touched(), has_keypad_mode);
        const std::string term = d.term;
        if (term == "linux" || term == "vt100" || term == "screen") {
            EXPECT_FALSE(e.received("CSI SP q"));
            EXPECT_FALSE(e.received("SGR 38;5"));
        }
        if (term == "vt100" || term == "screen" || term == "tmux-256color") {
            EXPECT_FALSE(e.received("CSI X"));
        }
        if (term == "vt100") {
            EXPECT_FALSE(e.received("CSI ? 25 l"));
            EXPECT_FALSE(e.received("SGR 44"));
        }
        EXPECT_TRUE(testing::same_settings(t.settings(), t.settings_before()));
    }
}

// st outside keypad-transmit mode sends its own sequences for Del, Ins and Home: the edited
// answer of the example opens entry 14, not 19. Inside the mode it sends the usual ones.
TEST(TerminalsEndToEnd, StEditingKeysEditTheAnswer) {
    struct Keys {
        const char* mode;
        std::string home, del, end, ins;
    };
    const Keys variants[] = {
        {"cursor mode", "\x1b[H", "\x1b[P", "\x1b[4~", "\x1b[4h"},
        {"keypad-transmit mode", "\x1b[1~", "\x1b[3~", "\x1b[4~", "\x1b[2~"},
    };
    for (const Keys& k : variants) {
        SCOPED_TRACE(k.mode);
        PtyTerminal::Options options;
        options.term = "st-256color";
        PtyTerminal t(QAVLUBES_PATH, options);
        for (int page = 0; page < 3; ++page) {
            ASSERT_TRUE(t.wait_until([&] { return t.row(23).find("Date:") != std::string::npos; }))
                << t.screen_text();
            const std::string shown = t.screen_text();
            t.send(" ");
            ASSERT_TRUE(t.wait_until([&] { return t.screen_text() != shown; }));
        }
        ASSERT_TRUE(t.wait_until([&] { return t.row(8).ends_with("Oxbree MENU"); }))
            << t.screen_text();
        t.send("999" + k.home + "4" + k.del + k.end + "\x7f" + k.home + k.ins + "1\r");
        ASSERT_TRUE(t.wait_until([&] { return row_with(t, engine_flush_first) != 0; }))
            << t.screen_text();
    }
}

// alacritty's keypad Enter ends the entry: it sends a line feed for it, in keypad-transmit mode
// too (measured in alacritty 0.11), so there a line feed is Enter. Elsewhere a line feed is
// Ctrl+J, which the entry line ignores.
TEST(TerminalsEndToEnd, LineFeedIsEnterOnAlacrittyOnly) {
    const std::string past_tenses = "                             Past Tenses";
    for (const char* term : {"alacritty", "xterm-256color"}) {
        SCOPED_TRACE(term);
        PtyTerminal::Options options;
        options.term = term;
        PtyTerminal t(QAVWORDS_PATH, options);
        ASSERT_TRUE(t.wait_for_row(8, words_title)) << t.screen_text();
        EXPECT_TRUE(t.emulator().keypad_transmit());
        t.send("2\n");
        if (std::string(term) == "alacritty") {
            ASSERT_TRUE(t.wait_for_row(16, past_tenses)) << t.screen_text();
        } else {
            ASSERT_TRUE(t.wait_for_row(24, std::string(answer_prompt) + "2")) << t.screen_text();
            t.settle();
            EXPECT_EQ(t.row(8), words_title) << "the line feed ended the entry";
            t.send("\r");
            ASSERT_TRUE(t.wait_for_row(16, past_tenses)) << t.screen_text();
        }
    }
}

// kitty and urxvt take the cursor shapes, though their descriptions lack Ss: the entry line's
// cursor is a thin underline in overwrite mode and a block in insert mode.
TEST(TerminalsEndToEnd, InsertCursorOnKittyAndUrxvt) {
    struct Terminal {
        const char* term;
        const char* variable;  // what the terminal sets for its programs
        bool bce;
    };
    const Terminal terminals[] = {
        {"xterm-kitty", "KITTY_WINDOW_ID=1", false},
        {"rxvt-unicode-256color", nullptr, true},
    };
    constexpr int block = 1;  // the emulator's shape numbers
    constexpr int underline = 2;
    for (const Terminal& d : terminals) {
        SCOPED_TRACE(d.term);
        PtyTerminal::Options options;
        options.term = d.term;
        options.back_colour_erase = d.bce;
        if (d.variable) options.environment = {d.variable};
        PtyTerminal t(QAVWORDS_PATH, options);
        // Until the end of the first frame, where the shape comes: the emulator shows a cursor
        // from the start, and a frame may arrive in more than one read.
        ASSERT_TRUE(t.wait_until([&] {
            return t.row(8) == words_title && t.cursor_visible() &&
                   t.emulator().received("CSI SP q");
        })) << "no cursor shape sent; the screen:\n"
            << t.screen_text();
        EXPECT_EQ(t.cursor_shape(), underline);
        t.send("\x1b[2~");  // Ins, as both send it
        EXPECT_TRUE(t.wait_until([&] { return t.cursor_shape() == block; }))
            << "the cursor shape " << t.cursor_shape();
        t.send("30\r");
        ASSERT_TRUE(WIFEXITED(t.wait_exit()));
    }
}

// xterm goes by TERM=xterm, whose description has 8 colours, but has 256 and says it is xterm:
// brown is palette entry 130 there, not ANSI yellow. Without XTERM_VERSION the description is
// all there is to go by.
TEST(TerminalsEndToEnd, XtermShowsBrownFromThePalette) {
    struct Case {
        std::vector<std::string> environment;
        bool palette;
    };
    const Case cases[] = {
        {{"XTERM_VERSION=XTerm(379)"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette ? "XTERM_VERSION set" : "XTERM_VERSION unset");
        PtyTerminal::Options options;
        options.term = "xterm";
        options.environment = c.environment;
        PtyTerminal t(QAVWORDS_PATH, options);
        ASSERT_TRUE(t.wait_for_row(8, words_title)) << t.screen_text();
        t.send("28\r13\r");  // Color 6, 0: brown on black
        // Row 8 column 22 is the "Q" of the menu's title.
        ASSERT_TRUE(t.wait_until([&] {
            return t.row(8) == colours_title && t.foreground(8, 22) == 6;
        })) << t.screen_text();
        EXPECT_EQ(t.emulator().received("SGR 38;5"), c.palette);
        EXPECT_EQ(t.foreground_rgb(8, 22) == 0xAF5F00u, c.palette)
            << std::hex << t.foreground_rgb(8, 22);
        t.send("30\r");
        ASSERT_TRUE(WIFEXITED(t.wait_exit()));
    }
}

// The cursor shapes (DECSCUSR, CSI n SP q) in the bytes, in order.
std::vector<std::string> cursor_shapes(const std::string& bytes) {
    static const std::regex shape("\x1b\\[[0-9]* q");
    std::vector<std::string> shapes;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), shape);
         it != std::sregex_iterator(); ++it)
        shapes.push_back(it->str());
    return shapes;
}

// Every ending after the entry line's blinking underline gives the cursor its user's shape
// back: the exit entry, a break, the input's end inside the entry line, a signal. xterm and
// urxvt take DECSCUSR 0 as a blinking block, as the emulator here does, and start with a
// steady one: they get that. kitty and alacritty take 0 as their user's shape, and get 0.
TEST(TerminalsEndToEnd, EveryEndingGivesTheCursorItsUsersShape) {
    struct Terminal {
        const char* term;
        std::vector<std::string> environment;
        bool bce;
        const char* reset;
    };
    const Terminal terminals[] = {
        {"xterm", {"XTERM_VERSION=XTerm(379)"}, true, "\x1b[2 q"},
        {"rxvt-unicode-256color", {}, true, "\x1b[2 q"},
        {"xterm-kitty", {"KITTY_WINDOW_ID=1"}, false, "\x1b[0 q"},
        {"alacritty", {}, true, "\x1b[0 q"},
    };
    enum class Ending { exit_entry, break_key, end_of_input, sigterm };
    const std::pair<Ending, const char*> endings[] = {
        {Ending::exit_entry, "the exit entry"},
        {Ending::break_key, "a break"},
        {Ending::end_of_input, "the input ended in the entry line"},
        {Ending::sigterm, "SIGTERM"},
    };
    const std::string prompt = "                             Your answer is";
    for (const Terminal& d : terminals) {
        for (const auto& [ending, what] : endings) {
            SCOPED_TRACE(std::string(d.term) + ", " + what);
            PtyTerminal::Options options;
            options.term = d.term;
            options.environment = d.environment;
            options.back_colour_erase = d.bce;
            options.input_from_pipe = ending == Ending::end_of_input;
            PtyTerminal t(QAVWORDS_PATH, options);
            ASSERT_TRUE(t.wait_until([&] {
                return t.row(24) == prompt && t.emulator().received("CSI SP q");
            })) << "no entry line with its cursor shape; the screen:\n"
                << t.screen_text();
            ASSERT_TRUE(t.emulator().cursor_blinks());
            const std::size_t before = t.bytes_received();
            switch (ending) {
                case Ending::exit_entry:
                    t.send("30\r");
                    break;
                case Ending::break_key:
                    t.send("\x03");
                    ASSERT_TRUE(t.wait_for_row(24, "Hit any key to return to system"))
                        << t.screen_text();
                    // Keys in the short pause before the question are thrown away.
                    for (int i = 0; i < 50 && t.running(); ++i) {
                        t.send("x");
                        t.settle(100ms);
                    }
                    break;
                case Ending::end_of_input:
                    t.close_pipe();
                    break;
                case Ending::sigterm:
                    t.signal(SIGTERM);
                    break;
            }
            const int status = t.wait_exit();
            if (ending == Ending::sigterm) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            } else {
                ASSERT_TRUE(WIFEXITED(status)) << status;
                EXPECT_EQ(WEXITSTATUS(status), ending == Ending::end_of_input ? 1 : 0);
            }
            EXPECT_EQ(cursor_shapes(t.raw_output().substr(before)),
                      std::vector<std::string>{d.reset});
            EXPECT_TRUE(t.cursor_visible());
            // A block, steady after 2; 0 blinks in this emulator as in xterm, not in kitty.
            EXPECT_EQ(t.cursor_shape(), 1);
            EXPECT_EQ(t.emulator().cursor_blinks(), std::string_view(d.reset) == "\x1b[0 q");
        }
    }
}

// Every ending switches keypad-transmit mode off: the exit entry, the end of the terminal's
// input, and the signals that end the program or stop it.
TEST(TerminalsEndToEnd, KeypadModeOffAtEveryEnding) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1}) {
        SCOPED_TRACE(signal_number);
        PtyTerminal t(QAVWORDS_PATH);
        ASSERT_TRUE(t.wait_for_row(8, words_title));
        ASSERT_TRUE(t.emulator().keypad_transmit());
        t.signal(signal_number);
        const int status = t.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_FALSE(t.emulator().keypad_transmit());
    }
    {
        // The program leads its own session here, whose stops the kernel ignores: the stop's
        // ending is written, then the screen painted again, keypad mode with it.
        SCOPED_TRACE("stop request, then the exit entry");
        PtyTerminal t(QAVWORDS_PATH);
        ASSERT_TRUE(t.wait_for_row(8, words_title));
        const std::size_t before_stop = t.bytes_received();
        t.signal(SIGTSTP);
        ASSERT_TRUE(t.wait_until([&] {
            const std::size_t off = t.raw_output().find("\x1b[?1l\x1b>", before_stop);
            return off != std::string::npos &&
                   t.raw_output().find("\x1b[?1h\x1b=", off) != std::string::npos;
        })) << "keypad mode not switched off and on again";
        ASSERT_TRUE(t.wait_until([&] { return t.emulator().keypad_transmit(); }));
        t.send("30\r");
        ASSERT_TRUE(WIFEXITED(t.wait_exit()));
        EXPECT_FALSE(t.emulator().keypad_transmit());
    }
}

}  // namespace
}  // namespace qav
