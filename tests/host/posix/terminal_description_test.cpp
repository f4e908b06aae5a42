#include "host/terminal_description.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/keys/scan_codes.h"
#include "core/terminal/frame_writer.h"
#include "core/terminal/key_decoder.h"
#include "core/terminal/signal_ending.h"
#include "tests/support/frames.h"
#include "tests/support/keys.h"
#include "tests/support/terminal_emulator.h"

namespace qav {
namespace {

using testing::blank_frame;
using testing::ch;
using testing::put_text;
using testing::sc;
using testing::TerminalEmulator;
using Depth = ColourDepth;

// What each terminal's description (Debian's ncurses-base and ncurses-term) lets the screen
// use; unset and unknown names get the xterm family.
TEST(TerminalDescription, AbilitiesOfTheCommonTerminals) {
    struct Case {
        const char* term;
        const char* colorterm;
        Depth colours;
        bool bce, ech, scroll_region, scroll_up, visibility, shape, keypad;
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, Depth::Palette256, true, true, true, true, true, true, true},
        {"xterm-256color", "truecolor", Depth::Direct, true, true, true, true, true, true, true},
        {"xterm-256color", "24bit", Depth::Direct, true, true, true, true, true, true, true},
        {"xterm-256color", "yes", Depth::Palette256, true, true, true, true, true, true, true},
        {"xterm-direct", nullptr, Depth::Direct, true, true, true, true, true, true, true},
        {"xterm", nullptr, Depth::Eight, true, true, true, true, true, true, true},
        {"st-256color", nullptr, Depth::Palette256, true, true, true, true, true, true, true},
        {"alacritty", nullptr, Depth::Palette256, true, true, true, true, true, true, true},
        {"alacritty", "truecolor", Depth::Direct, true, true, true, true, true, true, true},
        {"screen", nullptr, Depth::Eight, false, false, true, true, true, false, true},
        // GNU screen drops 24-bit colours, whatever the outer terminal told COLORTERM.
        {"screen", "truecolor", Depth::Eight, false, false, true, true, true, false, true},
        {"screen.xterm-256color", "truecolor", Depth::Palette256, false, true, true, true, true,
         true, true},
        {"tmux-256color", nullptr, Depth::Palette256, false, false, true, true, true, true, true},
        {"tmux-256color", "truecolor", Depth::Direct, false, false, true, true, true, true, true},
        {"linux", nullptr, Depth::Eight, true, true, true, false, true, false, false},
        {"vt100", nullptr, Depth::Monochrome, false, false, true, false, false, false, true},
        {"", nullptr, Depth::Sixteen, true, true, true, true, true, true, false},
        {nullptr, "truecolor", Depth::Direct, true, true, true, true, true, true, false},
        {"no-such-terminal", nullptr, Depth::Sixteen, true, true, true, true, true, true, false},
        // No cursor addressing of ANSI's: not a terminal the screen can be drawn on.
        {"dumb", nullptr, Depth::Sixteen, true, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") +
                     " COLORTERM=" + (c.colorterm ? c.colorterm : "(unset)"));
        const ScreenAbilities s = read_terminal_abilities({c.term, c.colorterm}).screen;
        EXPECT_EQ(s.colours, c.colours);
        EXPECT_EQ(s.back_colour_erase, c.bce);
        EXPECT_EQ(s.erase_characters, c.ech);
        EXPECT_EQ(s.scroll_region, c.scroll_region);
        EXPECT_EQ(s.scroll_up, c.scroll_up);
        EXPECT_EQ(s.cursor_visibility, c.visibility);
        EXPECT_EQ(s.cursor_shape, c.shape);
        if (c.keypad) {
            EXPECT_EQ(s.keypad_on, "\x1b[?1h\x1b=");
            EXPECT_EQ(s.keypad_off, "\x1b[?1l\x1b>");
        } else {
            EXPECT_EQ(s.keypad_on, "");
            EXPECT_EQ(s.keypad_off, "");
        }
    }
}

// The sequences that spare the frame writer repainting rows and long moves: line insert and
// delete, the column address, and the wrap that waits at the last column.
TEST(TerminalDescription, LineAndColumnAbilities) {
    struct Case {
        const char* term;
        bool lines, column, late_wrap;
    };
    const Case cases[] = {
        {"xterm-256color", true, true, true}, {"linux", true, true, true},
        {"screen", true, true, true},         {"tmux-256color", true, true, true},
        {"vt100", false, false, true},        {"", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const ScreenAbilities s = read_terminal_abilities({c.term}).screen;
        EXPECT_EQ(s.insert_delete_lines, c.lines);
        EXPECT_EQ(s.move_to_column, c.column);
        EXPECT_EQ(s.late_wrap, c.late_wrap);
    }
}

TEST(TerminalDescription, PaddingIsNotSent) {
    // The VT100's description pads its strings ("$<2>"); a terminal emulator wants none.
    const TerminalAbilities vt100 = read_terminal_abilities({"vt100"});
    for (const KeyString& k : vt100.keys) EXPECT_EQ(k.bytes.find('$'), std::string::npos);
    EXPECT_EQ(vt100.screen.keypad_on.find('$'), std::string::npos);
}

// Where a description lags behind its terminal, what the terminal is known to take is added,
// recognised from TERM and from the variables the terminal sets for its programs. Those
// variables pass into a multiplexer run inside it and say nothing of the multiplexer.
TEST(TerminalDescription, KnownTerminalsGetWhatTheirDescriptionsLack) {
    struct Case {
        TerminalEnvironment environment;
        Depth colours;
        bool shape;
        bool line_feed_is_enter;
    };
    const Case cases[] = {
        // xterm's own TERM describes 8 colours; xterm has 256, and says it is xterm.
        {{"xterm"}, Depth::Eight, true, false},
        {{.term = "xterm", .xterm_version = "XTerm(379)"}, Depth::Palette256, true, false},
        {{"xterm", "truecolor", "XTerm(379)"}, Depth::Direct, true, false},
        {{.term = "xterm-256color", .xterm_version = "XTerm(379)"}, Depth::Palette256, true, false},
        {{.term = "no-such-terminal", .xterm_version = "XTerm(379)"}, Depth::Sixteen, true, false},
        // VTE has had 24-bit colour since 0.36.
        {{.term = "xterm-256color", .vte_version = "7006"}, Depth::Direct, true, false},
        {{.term = "xterm-256color", .vte_version = "3600"}, Depth::Direct, true, false},
        {{.term = "xterm-256color", .vte_version = "3405"}, Depth::Palette256, true, false},
        // kitty: DECSCUSR without Ss in its description, and 24-bit colour.
        {{"xterm-kitty"}, Depth::Direct, true, false},
        {{.term = "xterm-kitty", .kitty_window_id = "1"}, Depth::Direct, true, false},
        {{.term = "xterm-256color", .kitty_window_id = "1"}, Depth::Direct, true, false},
        // urxvt: DECSCUSR without Ss.
        {{"rxvt-unicode-256color"}, Depth::Palette256, true, false},
        {{"rxvt-unicode"}, Depth::Sixteen, true, false},
        {{"alacritty"}, Depth::Palette256, true, true},
        {{"alacritty-direct"}, Depth::Direct, true, true},
        // A multiplexer inside any of them is itself.
        {{.term = "screen",
          .xterm_version = "XTerm(379)",
          .vte_version = "7006",
          .kitty_window_id = "1"},
         Depth::Eight,
         false,
         false},
        {{.term = "tmux-256color", .vte_version = "7006", .kitty_window_id = "1"},
         Depth::Palette256,
         true,
         false},
        {{.term = "screen.xterm-256color", .xterm_version = "XTerm(379)"},
         Depth::Palette256,
         true,
         false},
    };
    for (const Case& c : cases) {
        const TerminalEnvironment& e = c.environment;
        auto shown = [](const char* value) { return std::string(value ? value : "(unset)"); };
        SCOPED_TRACE("TERM=" + shown(e.term) + " COLORTERM=" + shown(e.colorterm) +
                     " XTERM_VERSION=" + shown(e.xterm_version) + " VTE_VERSION=" +
                     shown(e.vte_version) + " KITTY_WINDOW_ID=" + shown(e.kitty_window_id));
        const TerminalAbilities a = read_terminal_abilities(e);
        EXPECT_EQ(a.screen.colours, c.colours);
        EXPECT_EQ(a.screen.cursor_shape, c.shape);
        KeyDecoder decoder(a.keys);
        decoder.feed("\n");
        EXPECT_EQ(decoder.next_key(), c.line_feed_is_enter ? ch(13) : ch(10));
    }
}

// How many cursor shapes (DECSCUSR, CSI n SP q) the bytes hold.
int shapes_in(const std::string& bytes) {
    static const std::regex shape("\x1b\\[[0-9]* q");
    return static_cast<int>(
        std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), shape), {}));
}

// The cursor's reset, from the description's Se or the known-terminals table: every ending
// after the entry line showed its cursor gives the cursor back the shape its user had: xterm and
// urxvt take DECSCUSR 0 as a blinking block, so they get the steady block they start with; the
// terminals that take 0 as their user's shape get 0. An ending with no shape of ours before it
// sends none.
TEST(TerminalDescription, CursorShapeGivenBackAsEachTerminalHadIt) {
    struct Case {
        TerminalEnvironment environment;
        const char* reset;  // null: the terminal is never sent a shape
    };
    const Case cases[] = {
        // The description's Se.
        {{"xterm"}, "\x1b[2 q"},
        {{.term = "xterm", .xterm_version = "XTerm(379)"}, "\x1b[2 q"},
        {{"xterm-256color"}, "\x1b[2 q"},
        {{"st-256color"}, "\x1b[2 q"},  // st draws 0 as the same block
        {{"alacritty"}, "\x1b[0 q"},
        {{"screen.xterm-256color"}, "\x1b[2 q"},
        // The known-terminals table: urxvt has no Se, and 0 blinks there.
        {{"rxvt-unicode-256color"}, "\x1b[2 q"},
        {{"rxvt-unicode"}, "\x1b[2 q"},
        {{"rxvt-unicode-no-such-variant"}, "\x1b[2 q"},  // a urxvt whose description is missing
        // ... and terminals that take 0 as their user's shape, over an Se that says otherwise.
        {{"xterm-kitty"}, "\x1b[0 q"},
        {{.term = "xterm-256color", .kitty_window_id = "1"}, "\x1b[0 q"},
        {{.term = "xterm-256color", .vte_version = "7006"}, "\x1b[0 q"},
        {{"vte-256color"}, "\x1b[0 q"},
        {{"tmux-256color"}, "\x1b[0 q"},  // tmux sends the terminal outside its own reset
        {{.term = "tmux-256color", .xterm_version = "XTerm(379)"}, "\x1b[0 q"},
        // Nothing known: 0.
        {{"no-such-terminal"}, "\x1b[0 q"},
        {{nullptr}, "\x1b[0 q"},
        // No cursor shapes at all.
        {{"screen"}, nullptr},
        {{"linux"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + (c.environment.term ? c.environment.term : "(unset)") +
                     (c.environment.xterm_version ? " XTERM_VERSION" : "") +
                     (c.environment.vte_version ? " VTE_VERSION" : "") +
                     (c.environment.kitty_window_id ? " KITTY_WINDOW_ID" : ""));
        const ScreenAbilities a = read_terminal_abilities(c.environment).screen;
        ASSERT_EQ(a.cursor_shape, c.reset != nullptr);
        FrameScratch scratch;
        FrameWriter writer(a, scratch);
        Frame menu = blank_frame(0x07);
        put_text(menu, 1, 1, "Menu", 0x07);
        // Before the entry line: no shape sent, none given back.
        EXPECT_EQ(shapes_in(writer.reset()), 0);
        EXPECT_EQ(shapes_in(writer.render(menu, {80, 25})), 0);
        EXPECT_EQ(shapes_in(signal_ending(writer, menu, {80, 25})), 0);
        Frame entry = menu;
        entry.cursor = CursorShape::Underline;
        entry.cursor_row = 24;
        entry.cursor_column = 46;
        writer.render(entry, {80, 25});
        // Every ending after it: a signal's, the one prepared before a repaint, the exit's.
        const std::string endings[] = {signal_ending(writer, menu, {80, 25}), writer.reset(),
                                       writer.release(menu)};
        for (const std::string& ending : endings) {
            if (c.reset == nullptr) {
                EXPECT_EQ(shapes_in(ending), 0);
                continue;
            }
            EXPECT_EQ(shapes_in(ending), 1);
            EXPECT_NE(ending.find(c.reset), std::string::npos);
            TerminalEmulator::Options options;
            options.back_colour_erase = a.back_colour_erase;
            TerminalEmulator emulator(options);
            emulator.feed(ending);
            EXPECT_TRUE(emulator.cursor_visible());
        }
        // Given back: the next ending leaves the shape alone.
        EXPECT_EQ(shapes_in(writer.reset()), 0);
    }
}

// The bytes each terminal really sends, decoded with its description beside the built-in
// table: with keypad-transmit mode on and, for st, before it is on.
TEST(TerminalDescription, KeysDecodeAsTheTerminalMeansThem) {
    struct Case {
        const char* term;
        std::string bytes;
        Key key;
    };
    const Case cases[] = {
        // st outside keypad-transmit mode: Del, Ins and Ctrl+End as its own sequences.
        {"st-256color", "\x1b[P", sc(scan::del)},
        {"st-256color", "\x1b[4h", sc(scan::insert)},
        {"st-256color", "\x1b[J", sc(scan::ctrl_end)},
        {"st-256color", "\x1b[H", sc(scan::home)},
        {"st-256color", "\x1b[2K", sc(scan::del)},  // Shift+Del: Shift does not count
        // ... and in it.
        {"st-256color", "\x1b[3~", sc(scan::del)},
        {"st-256color", "\x1b[2~", sc(scan::insert)},
        {"st-256color", "\x1b[1;5F", sc(scan::ctrl_end)},
        {"st-256color", "\x1b[1~", sc(scan::home)},
        {"st-256color", "\x1b[4~", sc(scan::end)},
        {"st-256color", "\x1bOP", sc(scan::f1)},
        {"st-256color", "\x1b[1;2P", sc(scan::shift_f1)},
        {"st-256color", "\r", ch(13)},  // keypad Enter, as st 0.9 sends it: not its kent
        // Elsewhere a bare CSI P stays F1, as the built-in table reads it.
        {"xterm-256color", "\x1b[P", sc(scan::f1)},
        {"no-such-terminal", "\x1b[P", sc(scan::f1)},
        {"xterm-256color", "\x1bOM", ch(13)},
        {"xterm-256color", "\x1bOH", sc(scan::home)},
        {"xterm-256color", "\x1bOF", sc(scan::end)},
        {"xterm-256color", "\x1b[3;5~", sc(scan::ctrl_del)},
        // alacritty in keypad-transmit mode, as measured in alacritty 0.11: keypad Enter
        // sends a line feed, keypad 1 its digit, Up SS3 A. Its line feed is Enter.
        {"alacritty", "\n", ch(13)},
        {"alacritty", "1", ch('1')},
        {"alacritty", "\x1bOA", sc(scan::up)},
        {"xterm-256color", "\n", ch(10)},  // elsewhere a line feed is Ctrl+J
        {"screen", "\x1b[1~", sc(scan::home)},
        {"screen", "\x1b[4~", sc(scan::end)},
        {"screen.xterm-256color", "\x1bOM", ch(13)},
        {"tmux-256color", "\x1b[3~", sc(scan::del)},
        {"tmux-256color", "\x1b[Z", sc(scan::shift_tab)},
        // The linux console: its own function keys, and ESC Tab is its Shift+Tab.
        {"linux", "\x1b[[A", sc(scan::f1)},
        {"linux", "\x1b[[E", sc(scan::f1 + 4)},
        {"linux", "\x1b\t", sc(scan::shift_tab)},
        {"linux", "\x1b[A", sc(scan::up)},
        {"no-such-terminal", "\x1b\t", sc(scan::alt_tab)},  // which poll_key then drops
        // A VT100's keypad in application mode types its digits, though the description
        // calls keypad 4 "F5".
        {"vt100", "\x1bOt", ch('4')},
        {"vt100", "\x1bOp", ch('0')},
        {"vt100", "\x1bOP", sc(scan::f1)},
        {"vt100", "\x1bOS", sc(scan::f1 + 3)},
        {"vt100", "\x1bOM", ch(13)},
        {"vt100", "\x08", ch(8)},
        // Alt with a described key is Alt with it.
        {"st-256color", "\x1b\x1b[P", sc(scan::alt_del)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + testing::shown(c.key));
        KeyDecoder decoder(read_terminal_abilities({c.term}).keys);
        decoder.feed(c.bytes);
        std::vector<Key> keys;
        while (auto k = decoder.next_key()) keys.push_back(*k);
        EXPECT_EQ(keys, std::vector<Key>{c.key});
        EXPECT_FALSE(decoder.has_partial());
    }
}

// What each terminal sent for the entry line's keys in keypad-transmit mode, as the real-terminal
// suite (tests/terminals) recorded it in Debian's xterm 379, st 0.9, urxvt 9.30, alacritty 0.11,
// kitty 0.26, and GNU screen 4.9 and tmux 3.3a inside xterm, each under the environment it gave
// its programs: every string is the key that was pressed.
TEST(TerminalDescription, RecordedKeysDecodeAsTheKeysPressed) {
    static const Key pressed[] = {sc(scan::left),
                                  sc(scan::right),
                                  sc(scan::home),
                                  sc(scan::end),
                                  sc(scan::insert),
                                  sc(scan::del),
                                  ch(8),
                                  sc(scan::ctrl_left),
                                  sc(scan::ctrl_right),
                                  sc(scan::ctrl_end),
                                  sc(scan::f1),
                                  sc(scan::up),
                                  ch(9),
                                  ch(13)};
    const char* const names[] = {"Left", "Right",     "Home",      "End",         "Ins",
                                 "Del",  "Backspace", "Ctrl+Left", "Ctrl+Right",  "Ctrl+End",
                                 "F1",   "Up",        "Tab",       "keypad Enter"};
    static_assert(std::size(names) == std::size(pressed));
    struct Recorded {
        TerminalEnvironment environment;
        std::array<const char*, std::size(pressed)> bytes;
    };
    const Recorded recorded[] = {
        {{.term = "xterm", .xterm_version = "XTerm(379)"},
         {"\x1bOD", "\x1bOC", "\x1bOH", "\x1bOF", "\x1b[2~", "\x1b[3~", "\x7f", "\x1b[1;5D",
          "\x1b[1;5C", "\x1b[1;5F", "\x1bOP", "\x1bOA", "\t", "\x1bOM"}},
        {{"st-256color"},
         {"\x1bOD", "\x1bOC", "\x1b[1~", "\x1b[4~", "\x1b[2~", "\x1b[3~", "\x7f", "\x1b[1;5D",
          "\x1b[1;5C", "\x1b[1;5F", "\x1bOP", "\x1bOA", "\t", "\r"}},
        // urxvt: its smkx is only ESC =, so its cursor keys stay CSI; rxvt's own Home, End,
        // F1 and modifier forms.
        {{"rxvt-unicode-256color", "rxvt-xpm"},
         {"\x1b[D", "\x1b[C", "\x1b[7~", "\x1b[8~", "\x1b[2~", "\x1b[3~", "\x7f", "\x1bOd",
          "\x1bOc", "\x1b[8^", "\x1b[11~", "\x1b[A", "\t", "\x1bOM"}},
        {{"alacritty", "truecolor"},
         {"\x1bOD", "\x1bOC", "\x1bOH", "\x1bOF", "\x1b[2~", "\x1b[3~", "\x7f", "\x1b[1;5D",
          "\x1b[1;5C", "\x1b[1;5F", "\x1bOP", "\x1bOA", "\t", "\n"}},
        {{.term = "xterm-kitty", .colorterm = "truecolor", .kitty_window_id = "1"},
         {"\x1bOD", "\x1bOC", "\x1bOH", "\x1bOF", "\x1b[2~", "\x1b[3~", "\x7f", "\x1b[1;5D",
          "\x1b[1;5C", "\x1b[1;5F", "\x1bOP", "\x1bOA", "\t", "\r"}},
        {{.term = "screen.xterm-256color", .xterm_version = "XTerm(379)"},
         {"\x1bOD", "\x1bOC", "\x1b[1~", "\x1b[4~", "\x1b[2~", "\x1b[3~", "\x7f", "\x1b[1;5D",
          "\x1b[1;5C", "\x1b[1;5F", "\x1bOP", "\x1bOA", "\t", "\x1bOM"}},
        {{.term = "tmux-256color", .xterm_version = "XTerm(379)"},
         {"\x1bOD", "\x1bOC", "\x1b[1~", "\x1b[4~", "\x1b[2~", "\x1b[3~", "\x7f", "\x1b[1;5D",
          "\x1b[1;5C", "\x1b[1;5F", "\x1bOP", "\x1bOA", "\t", "\x1bOM"}},
    };
    for (const Recorded& r : recorded) {
        const std::vector<KeyString> described = read_terminal_abilities(r.environment).keys;
        for (std::size_t i = 0; i < std::size(pressed); ++i) {
            SCOPED_TRACE(std::string(r.environment.term) + " " + names[i]);
            KeyDecoder decoder(described);
            decoder.feed(r.bytes[i]);
            std::vector<Key> keys;
            while (auto k = decoder.next_key()) keys.push_back(*k);
            EXPECT_EQ(keys, std::vector<Key>{pressed[i]});
            EXPECT_FALSE(decoder.has_partial());
        }
    }
}

// A description's string cut anywhere between two reads still decodes whole, and what
// follows it is typing of its own.
TEST(TerminalDescription, DescribedKeysSurviveSplitInput) {
    const std::vector<KeyString> st = read_terminal_abilities({"st-256color"}).keys;
    const std::string bytes = "\x1b[P9\x1b[4h\x1b[J";
    const std::vector<Key> want = {sc(scan::del), ch('9'), sc(scan::insert), sc(scan::ctrl_end)};
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        KeyDecoder decoder(st);
        decoder.feed(bytes.substr(0, cut));
        decoder.feed(bytes.substr(cut));
        std::vector<Key> keys;
        while (auto k = decoder.next_key()) keys.push_back(*k);
        EXPECT_EQ(keys, want) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace qav
