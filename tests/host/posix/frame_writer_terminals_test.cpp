// The frame writer on the abilities of real terminal descriptions, its bytes read back by a
// terminal emulator that erases with or without the background as each description says.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <regex>
#include <string>

#include "core/terminal/frame_writer.h"
#include "core/terminal/signal_ending.h"
#include "host/terminal_description.h"
#include "tests/support/frames.h"
#include "tests/support/terminal_emulator.h"

namespace qav {
namespace {

using testing::blank_frame;
using testing::put_text;
using testing::scroll_viewport;
using testing::TerminalEmulator;

const char* const described_terminals[] = {
    "xterm-256color",        "st-256color",   "alacritty", "screen",
    "screen.xterm-256color", "tmux-256color", "linux",     "vt100",
};

ScreenAbilities abilities_of(const char* term) {
    return read_terminal_abilities({term}).screen;
}

TerminalEmulator::Options emulator_for(const ScreenAbilities& a) {
    TerminalEmulator::Options options;
    options.back_colour_erase = a.back_colour_erase;
    return options;
}

// The characters only: what a terminal without colour can be compared on.
std::string text_difference(const TerminalEmulator& e, const Frame& frame) {
    for (int row = 1; row <= 25; ++row) {
        std::string want;
        for (int column = 1; column <= 80; ++column)
            want += static_cast<char>(
                frame.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)].character);
        want.erase(want.find_last_not_of(' ') + 1);
        if (e.row(row) != want) return "row " + std::to_string(row) + ": " + e.row(row);
    }
    return "";
}

// Nothing the description lacks is ever sent.
void expect_only_what_the_terminal_has(const TerminalEmulator& e, const ScreenAbilities& a) {
    EXPECT_TRUE(a.erase_characters || !e.received("CSI X"));
    EXPECT_TRUE(a.scroll_up || !e.received("CSI S"));
    EXPECT_TRUE(a.scroll_region || !e.received("CSI r"));
    EXPECT_TRUE(a.insert_delete_lines || (!e.received("CSI L") && !e.received("CSI M")));
    EXPECT_TRUE(a.move_to_column || !e.received("CSI G"));
    EXPECT_TRUE(a.cursor_shape || !e.received("CSI SP q"));
    if (!a.cursor_visibility) {
        EXPECT_FALSE(e.received("CSI ? 25 l"));
        EXPECT_FALSE(e.received("CSI ? 25 h"));
    }
    const bool palette = a.colours == ColourDepth::Palette256;
    const bool direct = a.colours == ColourDepth::Direct;
    EXPECT_EQ(e.received("SGR 38;5"), palette);
    EXPECT_FALSE(!palette && e.received("SGR 48;5"));
    EXPECT_EQ(e.received("SGR 38;2"), direct);
    if (a.colours != ColourDepth::Sixteen) {
        for (int code = 90; code <= 97; ++code)
            EXPECT_FALSE(e.received("SGR " + std::to_string(code)));
    }
    if (a.colours == ColourDepth::Monochrome) {
        for (int code = 30; code <= 49; ++code)
            EXPECT_FALSE(e.received("SGR " + std::to_string(code)));
    }
    if (a.colours == ColourDepth::Eight || a.colours == ColourDepth::Monochrome) {
        // A VT100 knows 0, 1, 4, 5 and 7 of the codes that are no colour.
        for (int code : {22, 25, 27}) EXPECT_FALSE(e.received("SGR " + std::to_string(code)));
    }
}

// Random edits, scrolls and repaints on each terminal: the emulator always ends up showing
// exactly the latest frame, every cell in its colours (no patch of the default ones), and is
// sent nothing its description lacks.
TEST(FrameWriterTerminals, EveryFrameShowsExactlyOnEachTerminal) {
    for (const char* term : described_terminals) {
        SCOPED_TRACE(term);
        const ScreenAbilities a = abilities_of(term);
        TerminalEmulator emulator(emulator_for(a));
        FrameScratch scratch;
        FrameWriter writer(a, scratch);
        std::mt19937 random(1994);
        Frame frame = blank_frame(0x17);
        for (int step = 0; step < 120; ++step) {
            const int edits = static_cast<int>(random() % 30);
            for (int e = 0; e < edits; ++e) {
                const auto at = random() % frame.cells.size();
                const auto length = std::min<std::size_t>(random() % 40, frame.cells.size() - at);
                const auto attribute =
                    static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0x1E);
                const auto character =
                    static_cast<std::uint8_t>(random() % 3 == 0 ? ' ' : 'A' + random() % 26);
                for (std::size_t i = 0; i < length; ++i)
                    frame.cells[at + i] = Cell{character, attribute};
            }
            frame.scrolled = 0;
            if (random() % 4 == 0) {  // the viewport scrolls, row 25 stays
                const int k = 1 + static_cast<int>(random() % 5);
                scroll_viewport(frame, k, static_cast<std::uint8_t>(random() & 0x7F));
            }
            frame.cursor = step % 3 == 0 ? CursorShape::Underline : CursorShape::Hidden;
            frame.cursor_row = 24;
            frame.cursor_column = 1 + step % 80;
            if (step % 40 == 0) writer.invalidate();
            emulator.feed(writer.render(frame, {80, 25}));
            if (a.colours == ColourDepth::Monochrome) {
                ASSERT_EQ(text_difference(emulator, frame), "") << "step " << step;
            } else {
                ASSERT_EQ(emulator.difference(frame), "") << "step " << step;
            }
        }
        expect_only_what_the_terminal_has(emulator, a);
        // The scrolls went through the terminal's own scroll region where it has one.
        EXPECT_EQ(emulator.received("CSI r"), a.scroll_region);
    }
}

// Frames that a clear and paint or a scroll of some rows serve best: the whole screen in new
// colours, or a block of rows moved up or down anywhere on the screen, each with a few edits.
// On each terminal, and on a few larger than the screen, the emulator shows exactly every
// frame, both ways were taken, and nothing was sent that the terminal lacks.
TEST(FrameWriterTerminals, ClearsAndScrollsShowExactlyOnEachTerminal) {
    struct Size {
        const char* term;
        int columns, rows;
    };
    std::vector<Size> sizes;
    for (const char* term : described_terminals) sizes.push_back({term, 80, 25});
    for (const char* term : {"xterm-256color", "linux", "screen"}) sizes.push_back({term, 100, 30});
    const std::regex scroll_form("\x1b\\[[0-9;]*[LMSTr]");
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::string(size.term) + " " + std::to_string(size.columns) + "x" +
                     std::to_string(size.rows));
        const ScreenAbilities a = abilities_of(size.term);
        TerminalEmulator::Options options = emulator_for(a);
        options.columns = size.columns;
        options.rows = size.rows;
        TerminalEmulator emulator(options);
        FrameScratch scratch;
        FrameWriter writer(a, scratch);
        std::mt19937 random(25);
        Frame frame = blank_frame(0x07);
        for (int row = 1; row <= 25; row += 2)
            put_text(frame, row, 1 + row, "Line " + std::to_string(row) + " of the page", 0x07);
        int clears = 0, scrolls = 0;
        for (int step = 0; step < 90; ++step) {
            if (step % 3 == 0) {
                const auto attribute = static_cast<std::uint8_t>(random() & 0x7F);
                for (Cell& c : frame.cells) c.attribute = attribute;
            } else {
                const int top = 1 + static_cast<int>(random() % 20);
                const int bottom = top + 2 + static_cast<int>(random() % (24 - top));
                const int n = 1 + static_cast<int>(random() % std::min(6, bottom - top));
                const Cell blank{' ',
                                 frame.cells[static_cast<std::size_t>((top - 1) * 80)].attribute};
                auto row = [&frame](int r) { return frame.cells.begin() + (r - 1) * 80; };
                if (random() % 2 == 0) {
                    std::copy(row(top + n), row(bottom + 1), row(top));
                    std::fill(row(bottom + 1 - n), row(bottom + 1), blank);
                } else {
                    std::copy_backward(row(top), row(bottom + 1 - n), row(bottom + 1));
                    std::fill(row(top), row(top + n), blank);
                }
                // Drawn one by one: the order in which a call's arguments are evaluated is
                // the compiler's, and the frames must be the same with every compiler.
                const int column = 1 + static_cast<int>(random() % 70);
                const int row_at = 1 + static_cast<int>(random() % 25);
                put_text(frame, row_at, column, "edit", blank.attribute);
            }
            frame.cursor = step % 4 == 0 ? CursorShape::Underline : CursorShape::Hidden;
            frame.cursor_row = 24;
            frame.cursor_column = 46;
            const std::string bytes = writer.render(frame, {size.columns, size.rows});
            if (step > 0 && bytes.find("\x1b[2J") != std::string::npos) ++clears;
            if (std::regex_search(bytes, scroll_form)) ++scrolls;
            emulator.feed(bytes);
            if (a.colours == ColourDepth::Monochrome) {
                ASSERT_EQ(text_difference(emulator, frame), "") << "step " << step;
            } else {
                ASSERT_EQ(emulator.difference(frame), "") << "step " << step;
            }
        }
        expect_only_what_the_terminal_has(emulator, a);
        // Where erasing takes the background a recoloured screen is cleared in its colours, and
        // most moved blocks are scrolled; elsewhere the rows that come in are painted, so fewer
        // scrolls pay.
        EXPECT_GT(scrolls, a.back_colour_erase ? 20 : 2);
        if (a.back_colour_erase) {
            EXPECT_GT(clears, 20);
        }
    }
}

// "Color 0, 1" on a terminal without back-colour-erase: the whole screen blue, not blue
// letters on patches of the default colours; and the same after the viewport scrolled.
TEST(FrameWriterTerminals, ColouredBlanksArePaintedWhereErasingTakesNoBackground) {
    for (const char* term :
         {"screen", "tmux-256color", "screen.xterm-256color", "xterm-256color"}) {
        SCOPED_TRACE(term);
        const ScreenAbilities a = abilities_of(term);
        TerminalEmulator emulator(emulator_for(a));
        FrameScratch scratch;
        FrameWriter writer(a, scratch);
        Frame frame = blank_frame(0x07);
        put_text(frame, 3, 5, "Screen Colors MENU", 0x07);
        emulator.feed(writer.render(frame, {80, 25}));
        frame = blank_frame(0x10);
        put_text(frame, 3, 5, "Screen Colors MENU", 0x10);
        emulator.feed(writer.render(frame, {80, 25}));
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                ASSERT_EQ(emulator.background(row, column), 1) << row << "," << column;
        std::copy(frame.cells.begin() + 2 * 80, frame.cells.begin() + 24 * 80, frame.cells.begin());
        std::fill(frame.cells.begin() + 22 * 80, frame.cells.begin() + 24 * 80, Cell{' ', 0x10});
        put_text(frame, 24, 1, "new line", 0x10);
        frame.scrolled = 2;
        emulator.feed(writer.render(frame, {80, 25}));
        EXPECT_EQ(emulator.difference(frame), "");
    }
}

// Where the terminal has 256 colours, the CGA colours come from the fixed part of its palette,
// each within a few steps (brown is 130, #AF5F00, not the yellow of ANSI 3); with eight
// colours the bright foregrounds are bold.
TEST(FrameWriterTerminals, ColoursAsNearAsTheTerminalAllows) {
    struct Case {
        const char* term;
        std::uint8_t attribute;
        const char* sgr;
    };
    const Case cases[] = {
        {"xterm-256color", 0x06, "\x1b[0;38;5;130;48;5;16m"},
        {"xterm-256color", 0x71, "\x1b[0;38;5;19;48;5;248m"},
        {"xterm-256color", 0x0F, "\x1b[0;38;5;231;48;5;16m"},
        {"linux", 0x0E, "\x1b[0;33;40;1m"},
        {"screen", 0x9C, "\x1b[0;31;44;1;5m"},
        {"vt100", 0x0F, "\x1b[0;1m"},
        {"vt100", 0x70, "\x1b[0;7m"},  // dark on light: reverse video
        {"vt100", 0x07, "\x1b[0m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.attribute));
        FrameScratch scratch;
        FrameWriter writer(abilities_of(c.term), scratch);
        Frame frame = blank_frame(c.attribute);
        EXPECT_NE(writer.render(frame, {80, 25}).find(c.sgr), std::string::npos);
    }
    // Every CGA colour on each terminal with colour, read back from the emulator.
    for (const char* term : described_terminals) {
        const ScreenAbilities a = abilities_of(term);
        if (a.colours == ColourDepth::Monochrome) continue;
        SCOPED_TRACE(term);
        TerminalEmulator emulator(emulator_for(a));
        FrameScratch scratch;
        FrameWriter writer(a, scratch);
        Frame frame = blank_frame(0x07);
        for (int fg = 0; fg < 16; ++fg)
            for (int bg = 0; bg < 8; ++bg)
                put_text(frame, 1 + fg, 1 + 2 * bg, "x", static_cast<std::uint8_t>(fg + 16 * bg));
        emulator.feed(writer.render(frame, {80, 25}));
        EXPECT_EQ(emulator.difference(frame), "");
    }
}

// Leaving a brighter colour or blink on an eight-colour or monochrome terminal starts again
// from SGR 0, which every such terminal knows.
TEST(FrameWriterTerminals, AttributesSwitchedOffFromZeroOnNarrowTerminals) {
    for (const char* term : {"linux", "vt100"}) {
        SCOPED_TRACE(term);
        const ScreenAbilities a = abilities_of(term);
        TerminalEmulator emulator(emulator_for(a));
        FrameScratch scratch;
        FrameWriter writer(a, scratch);
        Frame frame = blank_frame(0x07);
        put_text(frame, 5, 1, "bright", 0x0F);
        put_text(frame, 5, 10, "blinking", 0x87);
        put_text(frame, 5, 20, "plain", 0x07);
        emulator.feed(writer.render(frame, {80, 25}));
        EXPECT_TRUE(emulator.bold(5, 1));
        EXPECT_FALSE(emulator.bold(5, 10));
        EXPECT_TRUE(emulator.blink(5, 10));
        EXPECT_FALSE(emulator.blink(5, 20));
        EXPECT_FALSE(emulator.bold(5, 20));
        expect_only_what_the_terminal_has(emulator, a);
    }
}

// Keypad-transmit mode goes on with the first frame and again after a repaint (a stop's ending
// switched it off), and off at every ending: the exit's release and a signal's.
TEST(FrameWriterTerminals, KeypadTransmitOnWhileShownOffAtEveryEnding) {
    for (const char* term : described_terminals) {
        SCOPED_TRACE(term);
        const ScreenAbilities a = abilities_of(term);
        const bool has_mode = !a.keypad_on.empty();
        FrameScratch scratch;
        FrameWriter writer(a, scratch);
        Frame frame = blank_frame(0x07);
        put_text(frame, 1, 1, "Menu", 0x07);
        TerminalEmulator emulator(emulator_for(a));
        const std::string first = writer.render(frame, {80, 25});
        EXPECT_EQ(first.starts_with(a.keypad_on), true);
        emulator.feed(first);
        EXPECT_EQ(emulator.keypad_transmit(), has_mode);
        EXPECT_EQ(writer.render(frame, {80, 25}), "");  // once is enough
        const std::string signal = signal_ending(writer, frame, {80, 25});
        EXPECT_TRUE(signal.ends_with(a.keypad_off));
        emulator.feed(signal);
        EXPECT_FALSE(emulator.keypad_transmit());
        writer.invalidate();  // continued after the stop
        emulator.feed(writer.render(frame, {80, 25}));
        EXPECT_EQ(emulator.keypad_transmit(), has_mode);
        const std::string released = writer.release(frame);
        EXPECT_TRUE(released.ends_with(a.keypad_off));
        emulator.feed(released);
        EXPECT_FALSE(emulator.keypad_transmit());
        EXPECT_TRUE(writer.reset().ends_with(a.keypad_off));  // an ending before any frame
        EXPECT_EQ(emulator.keypad_touched(), has_mode);
    }
}

// A signal's ending, kept from frame to frame and made again only where what it was made of
// changed, is at every frame the ending made afresh: through echoes, label rows coming and
// going and changing colour, cursor shapes, edits anywhere, a window too small and back,
// larger terminals and repaints.
TEST(FrameWriterTerminals, EndingKeptFromFrameToFrameIsTheEndingMadeAfresh) {
    const TerminalSize sizes[] = {{80, 25}, {80, 25}, {60, 20}, {100, 30}, {80, 24}, {81, 25}};
    for (const char* term : described_terminals) {
        SCOPED_TRACE(term);
        FrameScratch scratch;
        FrameWriter writer(abilities_of(term), scratch);
        SignalEnding ending;
        std::mt19937 random(2025);
        const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
        Frame frame = blank_frame(0x17);
        frame.cursor_row = 24;
        bool labels = false;
        std::uint8_t blank_attribute = 0x17;
        TerminalSize size = sizes[0];
        std::pair<std::string, std::string> kept;  // the parts as the last step made them
        int kept_steps = 0;
        const auto draw_labels = [&] {
            for (int column = 1; column <= 80; ++column)
                put_text(frame, 25, column, " ", blank_attribute);
            if (labels)
                for (int key = 1; key <= 10; ++key)
                    put_text(frame, 25, (key - 1) * 8 + 1, std::to_string(key), blank_attribute);
        };
        for (int step = 0; step < 400; ++step) {
            switch (pick(12)) {
                case 0:
                    labels = !labels;
                    draw_labels();
                    break;
                case 1:
                    blank_attribute = static_cast<std::uint8_t>(random() & 0x7F);
                    if (pick(2) == 0) draw_labels();  // or the row keeps its old colours
                    break;
                case 2:
                    size = sizes[pick(6)];
                    break;
                case 3:
                    writer.invalidate();
                    break;
                case 4:
                    for (int e = pick(20); e > 0; --e)
                        put_text(frame, 1 + pick(25), 1 + pick(70), std::string(1 + pick(10), 'x'),
                                 static_cast<std::uint8_t>(random()));
                    break;
                default:  // an echo at the entry line, or a step back
                    if (pick(3) == 0 && frame.cursor_column > 1) {
                        --frame.cursor_column;
                        put_text(frame, 24, frame.cursor_column, " ", 0x17);
                    } else if (frame.cursor_column <= 80) {
                        put_text(frame, 24, frame.cursor_column, "7", 0x17);
                        ++frame.cursor_column;
                    }
                    break;
            }
            const int shape = pick(4);
            frame.cursor = shape == 0   ? CursorShape::Underline
                           : shape == 1 ? CursorShape::Block
                                        : CursorShape::Hidden;
            writer.render(frame, size);
            Frame last = frame;
            std::optional<Cell> blank;
            if (labels) {
                blank = Cell{' ', blank_attribute};
                std::fill(last.cells.end() - 80, last.cells.end(), *blank);
            }
            last.cursor = CursorShape::Hidden;
            const SignalEnding::Parts parts = ending.of_last_frame(writer, blank);
            ASSERT_EQ(SignalEnding::joined(parts, frame.cursor_row, frame.cursor_column),
                      signal_ending(writer, last, size))
                << "step " << step;
            ASSERT_TRUE(parts.changed ||
                        (kept.first == parts.before_move && kept.second == parts.after_move))
                << "unchanged parts that changed, step " << step;
            kept = {std::string(parts.before_move), std::string(parts.after_move)};
            if (!parts.changed) ++kept_steps;
        }
        // Most steps change only rows above the bottom one, or the cursor: the parts are kept.
        EXPECT_GT(kept_steps, 200);
    }
}

// Editing at an entry line, each frame rendered by a writer told the one row that changed and by
// one told that any row may have: the first may paint a single cell without walking the rows,
// and must send exactly what the whole diff sends, on each terminal and size, at every step.
// Between the edits come the frames that leave rows stale, move the cursor off the line, recolour
// a cell or change a second row.
TEST(FrameWriterTerminals, AnEditTakesTheBytesOfTheWholeDiff) {
    const TerminalSize sizes[] = {{80, 25}, {100, 30}, {81, 25}};
    for (const char* term : described_terminals) {
        const ScreenAbilities a = abilities_of(term);
        for (const TerminalSize size : sizes) {
            SCOPED_TRACE(std::string(term) + " " + std::to_string(size.columns) + "x" +
                         std::to_string(size.rows));
            TerminalEmulator::Options options = emulator_for(a);
            options.columns = size.columns;
            options.rows = size.rows;
            TerminalEmulator emulator(options);
            FrameScratch scratch;
            FrameWriter told(a, scratch), whole(a, scratch);
            std::mt19937 random(1994);
            const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
            const auto bit = [](int row) { return std::uint32_t{1} << (row - 1); };
            std::uint8_t line = 0x17;  // the entry line's colours
            Frame frame = blank_frame(line);
            for (int row = 2; row <= 20; row += 2) put_text(frame, row, 5, "A menu entry", 0x1E);
            put_text(frame, 24, 1, "Your choice? ", line);
            frame.cursor = CursorShape::Underline;
            frame.cursor_row = 24;
            frame.cursor_column = 14;
            for (int step = 0; step < 500; ++step) {
                std::uint32_t rows = 0;
                const int row = frame.cursor_row;
                int& column = frame.cursor_column;
                const auto put = [&](int r, int c, char ch, std::uint8_t attribute) {
                    put_text(frame, r, c, {&ch, 1}, attribute);
                    rows |= bit(r);
                };
                switch (pick(16)) {
                    case 0:  // the whole screen in other colours: a clear, stale rows where
                             // erasing takes no background
                        line = static_cast<std::uint8_t>(random() & 0x7F);
                        for (Cell& c : frame.cells) c.attribute = line;
                        rows = FrameWriter::all_rows;
                        break;
                    case 1:  // the cursor to another row
                        frame.cursor_row = 1 + pick(24);
                        column = 1 + pick(80);
                        break;
                    case 2:  // or along this one
                        column = 1 + pick(81);
                        break;
                    case 3: {  // a cell near the cursor or anywhere on the row, in other
                               // colours now and then
                        const int c = pick(2) == 0 ? column - 4 + pick(9) : 1 + pick(80);
                        if (c >= 1 && c <= 80)
                            put(row, c, pick(2) == 0 ? ' ' : static_cast<char>('a' + pick(26)),
                                pick(3) == 0 ? static_cast<std::uint8_t>(random() & 0x7F) : line);
                        break;
                    }
                    case 12: {  // what the row shows blanked, one cell of it
                        std::vector<int> shown;
                        for (int c = 1; c <= 80; ++c)
                            if (frame.cells[static_cast<std::size_t>((row - 1) * 80 + c - 1)]
                                    .character != ' ')
                                shown.push_back(c);
                        if (!shown.empty())
                            put(row,
                                shown[static_cast<std::size_t>(
                                    pick(static_cast<int>(shown.size())))],
                                ' ', line);
                        break;
                    }
                    case 4:  // and one on another row too
                        put(1 + pick(25), 1 + pick(80), 'x', line);
                        put(row, 1 + pick(80), 'y', line);
                        frame.cursor_row = 1 + pick(25);
                        break;
                    case 5:  // a row said to change that did not
                        rows |= bit(1 + pick(25));
                        break;
                    case 6:  // hidden half the time: the writer's cursor stays where it wrote
                        frame.cursor = pick(2) == 0 ? CursorShape::Hidden
                                                    : static_cast<CursorShape>(1 + pick(2));
                        break;
                    case 7:
                        told.invalidate();
                        whole.invalidate();
                        break;
                    case 8: {  // a character inserted, the rest of the row moved on a column
                        Cell* at = frame.cells.data() + (row - 1) * 80;
                        if (column > 80) break;
                        std::copy_backward(at + column - 1, at + 79, at + 80);
                        put(row, column++, static_cast<char>('a' + pick(26)), line);
                        break;
                    }
                    case 9: {  // one deleted at the cursor, the rest moved back
                        Cell* at = frame.cells.data() + (row - 1) * 80;
                        if (column > 80) break;
                        std::copy(at + column, at + 80, at + column - 1);
                        put(row, 80, ' ', line);
                        break;
                    }
                    case 10:  // Backspace, back over the wrap to the row above
                        if (column == 1 && row > 1) {
                            frame.cursor_row = row - 1;
                            put(row - 1, column = 80, ' ', line);
                        } else if (column > 1) {
                            put(row, --column, ' ', line);
                        }
                        break;
                    default:  // a character typed, now and then one already there; the line
                              // wraps onto the next row
                        if (column > 80 && row < 25) {
                            frame.cursor_row = row + 1;
                            column = 1;
                        }
                        if (column <= 80)
                            put(frame.cursor_row, column++,
                                pick(8) == 0 ? ' ' : static_cast<char>('0' + pick(10)), line);
                        break;
                }
                const std::string bytes = told.render(frame, size, 0, rows);
                ASSERT_EQ(bytes, whole.render(frame, size)) << "step " << step;
                emulator.feed(bytes);
                if (a.colours == ColourDepth::Monochrome) {
                    ASSERT_EQ(text_difference(emulator, frame), "") << "step " << step;
                } else {
                    ASSERT_EQ(emulator.difference(frame), "") << "step " << step;
                }
            }
        }
    }
}

// Without colour, an erased cell looks like any blank that is not in reverse video: those are
// erased, the reverse ones painted, after a clear and after a scroll alike.
TEST(FrameWriterTerminals, MonochromeErasesAllButReverseBlanks) {
    const ScreenAbilities a = abilities_of("vt100");
    TerminalEmulator emulator(emulator_for(a));
    FrameScratch scratch;
    FrameWriter writer(a, scratch);
    Frame frame = blank_frame(0x17);
    put_text(frame, 2, 1, std::string(80, ' '), 0x70);
    put_text(frame, 24, 1, std::string(80, ' '), 0x70);
    const std::string first = writer.render(frame, {80, 25});
    emulator.feed(first);
    auto reversed_row = [&](int row) {
        for (int column = 1; column <= 80; ++column)
            if (!emulator.reverse(row, column)) return false;
        return true;
    };
    EXPECT_TRUE(reversed_row(2));
    EXPECT_TRUE(reversed_row(24));
    EXPECT_FALSE(emulator.reverse(3, 1));
    EXPECT_LT(first.size(), 400u) << "the blank rows were painted, not erased";
    std::copy(frame.cells.begin() + 80, frame.cells.begin() + 24 * 80, frame.cells.begin());
    put_text(frame, 24, 1, std::string(80, ' '), 0x70);
    frame.scrolled = 1;
    emulator.feed(writer.render(frame, {80, 25}));
    EXPECT_TRUE(reversed_row(1));
    EXPECT_TRUE(reversed_row(23));
    EXPECT_TRUE(reversed_row(24));
    EXPECT_FALSE(emulator.reverse(2, 1));
    EXPECT_EQ(text_difference(emulator, frame), "");
}

// A VT100 cannot hide its cursor: it waits where the console's cursor is, not after the last
// cell painted.
TEST(FrameWriterTerminals, CursorThatCannotBeHiddenWaitsAtTheConsoleCursor) {
    const ScreenAbilities a = abilities_of("vt100");
    TerminalEmulator emulator(emulator_for(a));
    FrameScratch scratch;
    FrameWriter writer(a, scratch);
    Frame frame = blank_frame(0x07);
    put_text(frame, 20, 30, "Please press any key to continue.", 0x07);
    frame.cursor_row = 16;
    frame.cursor_column = 1;
    emulator.feed(writer.render(frame, {80, 25}));
    EXPECT_EQ(emulator.cursor_row(), 16);
    EXPECT_EQ(emulator.cursor_column(), 1);
    expect_only_what_the_terminal_has(emulator, a);
}

}  // namespace
}  // namespace qav
