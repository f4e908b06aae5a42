#include "core/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "core/terminal/signal_ending.h"
#include "tests/support/frames.h"
#include "tests/support/terminal_emulator.h"

namespace qav {
namespace {

using testing::blank_frame;
using testing::put_text;
using testing::scroll_viewport;
using testing::TerminalEmulator;

// Random edits of random frames, each rendered as a diff: the emulator must always end up
// showing exactly the latest frame.
TEST(FrameWriter, DiffsAlwaysReproduceTheFrame) {
    std::mt19937 random(1994);
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    for (int step = 0; step < 300; ++step) {
        const int edits = static_cast<int>(random() % 40);
        for (int e = 0; e < edits; ++e) {
            const auto at = random() % frame.cells.size();
            const auto length = std::min<std::size_t>(random() % 30, frame.cells.size() - at);
            const auto attribute = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 7);
            const auto character = static_cast<std::uint8_t>(random() % 3 == 0 ? ' ' : random());
            for (std::size_t i = 0; i < length; ++i)
                frame.cells[at + i] = Cell{character, attribute};
        }
        frame.scrolled = 0;
        if (random() % 4 == 0) {  // the viewport scrolls, row 25 stays
            const int k = 1 + static_cast<int>(random() % 5);
            scroll_viewport(frame, k, static_cast<std::uint8_t>(random()));
        }
        if (step % 50 == 0) writer.invalidate();
        emulator.feed(writer.render(frame, {80, 25}));
        ASSERT_EQ(emulator.difference(frame), "") << "step " << step;
    }
}

TEST(FrameWriter, OnlyChangedCellsAreWritten) {
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    put_text(frame, 10, 5, "Hello", 7);
    writer.render(frame, {80, 25});
    EXPECT_EQ(writer.render(frame, {80, 25}), "");  // nothing changed, nothing written
    put_text(frame, 10, 6, "a", 7);
    const std::string one = writer.render(frame, {80, 25});
    EXPECT_NE(one.find('a'), std::string::npos);
    EXPECT_LT(one.size(), 16u);
}

TEST(FrameWriter, FirstFrameClearsAndPaintsOnlyWhatDiffersFromTheFill) {
    TerminalEmulator emulator;
    emulator.feed(std::string(200, 'x'));  // what a previous program left
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    put_text(frame, 1, 1, "Top", 7);
    const std::string bytes = writer.render(frame, {100, 40});
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
    EXPECT_LT(bytes.size(), 40u);
    emulator.feed(bytes);
    EXPECT_EQ(emulator.difference(frame), "");
}

TEST(FrameWriter, ColoursAndBlink) {
    struct Case {
        std::uint8_t attribute;
        const char* sgr;
    };
    // CGA blue is ANSI 4, brown ANSI 3, bright colours 90-97, blink SGR 5.
    const Case cases[] = {{0x01, "34"}, {0x10, "44"}, {0x06, "33"}, {0x0E, "93"}, {0x87, ";5"}};
    for (const Case& c : cases) {
        FrameScratch scratch;
        FrameWriter writer(false, scratch);
        Frame frame = blank_frame(c.attribute);
        put_text(frame, 1, 1, "x", c.attribute);
        EXPECT_NE(writer.render(frame, {80, 25}).find(c.sgr), std::string::npos)
            << int(c.attribute);
    }
    FrameScratch scratch_exact;
    FrameWriter exact(true, scratch_exact);
    Frame brown = blank_frame(0x06);
    EXPECT_NE(exact.render(brown, {80, 25}).find("38;2;170;85;0"), std::string::npos);
}

TEST(FrameWriter, CursorShownOnlyWhenAsked) {
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    frame.cursor = CursorShape::Underline;
    frame.cursor_row = 24;
    frame.cursor_column = 46;
    const std::string shown = writer.render(frame, {80, 25});
    EXPECT_NE(shown.find("\x1b[3 q\x1b[?25h"), std::string::npos);
    emulator.feed(shown);
    EXPECT_EQ(std::pair(emulator.cursor_row(), emulator.cursor_column()), (std::pair{24, 46}));
    EXPECT_EQ(writer.render(frame, {80, 25}), "");  // a wake-up with no change writes nothing
    frame.cursor = CursorShape::Block;
    EXPECT_NE(writer.render(frame, {80, 25}).find("\x1b[1 q"), std::string::npos);
    frame.cursor = CursorShape::Hidden;
    EXPECT_EQ(writer.render(frame, {80, 25}), "\x1b[?25l");
    const std::string released = writer.release(frame);
    EXPECT_NE(released.find("\x1b[0m\x1b[0 q\x1b[?25h"), std::string::npos);
}

// Typing at the entry line: each character is the only byte sent, the cursor stays shown and
// its shape goes out only when it changes. A whole screen recoloured is cleared in the new
// colours and drawn with the cursor hidden.
TEST(FrameWriter, AnEchoIsTheCharacterAlone) {
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    for (int row = 1; row <= 20; ++row) put_text(frame, row, 5, "A line of the menu", 7);
    put_text(frame, 24, 30, "Your answer is", 7);
    frame.cursor = CursorShape::Underline;
    frame.cursor_row = 24;
    frame.cursor_column = 46;
    emulator.feed(writer.render(frame, {80, 25}));
    struct Step {
        char typed;  // 0: nothing typed
        CursorShape cursor;
        const char* bytes;
    };
    const Step steps[] = {
        {'2', CursorShape::Underline, "2"},   {'8', CursorShape::Underline, "8"},
        {0, CursorShape::Block, "\x1b[1 q"},  // insert mode: the shape alone
        {'5', CursorShape::Block, "5"},       {0, CursorShape::Hidden, "\x1b[?25l"},
        {0, CursorShape::Block, "\x1b[?25h"},  // shown again in the shape it kept
    };
    for (const Step& step : steps) {
        if (step.typed != 0) put_text(frame, 24, frame.cursor_column++, {&step.typed, 1}, 7);
        frame.cursor = step.cursor;
        const std::string bytes = writer.render(frame, {80, 25});
        EXPECT_EQ(bytes, step.bytes);
        emulator.feed(bytes);
        EXPECT_EQ(emulator.difference(frame), "");
    }
    EXPECT_EQ(std::pair(emulator.cursor_row(), emulator.cursor_column()), (std::pair{24, 49}));
    for (Cell& c : frame.cells) c.attribute = 0x10;
    const std::string recolour = writer.render(frame, {80, 25});
    EXPECT_TRUE(recolour.starts_with("\x1b[?25l"));
    EXPECT_NE(recolour.find("\x1b[2J"), std::string::npos);
    EXPECT_TRUE(recolour.ends_with("\x1b[?25h"));
    emulator.feed(recolour);
    EXPECT_EQ(emulator.difference(frame), "");
    EXPECT_EQ(std::pair(emulator.cursor_row(), emulator.cursor_column()), (std::pair{24, 49}));
}

// Rows emptied from a blank first column are erased from column 1, taking in the blank that is
// already there, rather than after a step to column 2.
TEST(FrameWriter, BlanksAreErasedFromWhereTheirRunBegins) {
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    for (int row = 1; row <= 25; ++row) put_text(frame, row, 1, "A row that stays as it is", 7);
    for (int row = 5; row <= 7; ++row) put_text(frame, row, 1, std::string(80, ' '), 7);
    for (int row = 5; row <= 7; ++row) put_text(frame, row, 2, "ab", 7);
    emulator.feed(writer.render(frame, {80, 25}));
    for (int row = 5; row <= 7; ++row) put_text(frame, row, 2, "  ", 7);
    const std::string bytes = writer.render(frame, {80, 25});
    EXPECT_EQ(bytes, "\x1b[5H\x1b[K\n\x1b[K\n\x1b[K");
    emulator.feed(bytes);
    EXPECT_EQ(emulator.difference(frame), "");
}

// A page a line shorter than the one before: its footer moves up a row by a line deleted above
// it, not by being written again.
TEST(FrameWriter, AFooterMovedUpARowIsScrolledNotWrittenAgain) {
    const std::string footer =
        " Time: 09:05:03       Please press any key to continue.      Date: 01-01-1994";
    auto page = [&footer](int lines) {
        Frame f = blank_frame(7);
        for (int i = 0; i < lines; ++i) put_text(f, 16 + i, 10, "Line " + std::to_string(i), 7);
        put_text(f, 17 + lines, 1, footer, 7);
        return f;
    };
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    emulator.feed(writer.render(page(6), {80, 25}));
    const Frame shorter = page(5);
    const std::string bytes = writer.render(shorter, {80, 25});
    EXPECT_EQ(bytes.find("Time"), std::string::npos);
    EXPECT_LT(bytes.size(), 12u);
    emulator.feed(bytes);
    EXPECT_EQ(emulator.difference(shorter), "");
}

// A signal may come in the middle of a scroll, with the scroll region set and a sequence cut
// short: its ending still shows the last screen, with the cursor where it stood, and gives the
// terminal back.
TEST(FrameWriter, SignalEndingLandsFromAScrollCutShort) {
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(0x1F);
    put_text(frame, 3, 10, "Shown", 0x1E);
    put_text(frame, 25, 1, "labels", 0x70);
    emulator.feed(writer.render(frame, {80, 25}));
    Frame last = frame;
    put_text(last, 24, 1, "Typed", 0x1F);
    std::fill(last.cells.end() - 80, last.cells.end(), Cell{' ', 0x1F});
    last.cursor_row = 12;
    last.cursor_column = 7;
    const std::string ending = signal_ending(writer, last, {80, 25});
    emulator.feed("\x1b[1;24r\x1b[3");
    emulator.feed(ending);
    EXPECT_EQ(emulator.difference(last), "");
    EXPECT_EQ(std::pair(emulator.cursor_row(), emulator.cursor_column()), (std::pair{12, 7}));
    EXPECT_TRUE(ending.ends_with(writer.reset()));
    EXPECT_EQ(writer.render(frame, {80, 25}), "") << "the writer still knows what is shown";
}

TEST(FrameWriter, SmallTerminalGetsANoticeThenTheScreenBack) {
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    put_text(frame, 12, 3, "Page text", 0x1F);
    const std::string notice = writer.render(frame, {60, 20});
    EXPECT_NE(notice.find("80 x 25"), std::string::npos);
    EXPECT_EQ(notice.find("Page text"), std::string::npos);
    EXPECT_EQ(writer.render(frame, {60, 20}), "");  // no repeat while still too small
    emulator.feed(notice + writer.render(frame, {80, 25}));
    EXPECT_EQ(emulator.difference(frame), "");
}

TEST(FrameWriter, AScrolledViewportIsScrolledOnTheTerminal) {
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame frame = blank_frame(7);
    for (int row = 1; row <= 24; ++row) put_text(frame, row, 1, "Row " + std::to_string(row), 7);
    put_text(frame, 25, 1, "labels", 7);
    emulator.feed(writer.render(frame, {80, 25}));
    std::copy(frame.cells.begin() + 3 * 80, frame.cells.begin() + 24 * 80, frame.cells.begin());
    std::fill(frame.cells.begin() + 21 * 80, frame.cells.begin() + 24 * 80, Cell{' ', 7});
    put_text(frame, 24, 1, "new", 7);
    frame.scrolled = 3;
    const std::string bytes = writer.render(frame, {80, 25});
    // The rows that only moved are not written again; row 25 stays where it is.
    EXPECT_EQ(bytes.find("Row"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
    EXPECT_LT(bytes.size(), 40u);
    emulator.feed(bytes);
    EXPECT_EQ(emulator.difference(frame), "");
}

TEST(FrameWriter, DiffIsNeverDearerThanRepaintingTheChangedRows) {
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
    Frame before = blank_frame(7);
    for (int row = 7; row <= 23; ++row) put_text(before, row, 20, "Some text on this row", 7);
    writer.render(before, {80, 25});
    Frame after = blank_frame(7);
    for (int row = 6; row <= 23; ++row) put_text(after, row, 9, "Other words on the row now", 7);
    const std::string diff = writer.render(after, {80, 25});
    const std::string full = FrameWriter::full_repaint(after, false);
    // Rows 6 to 23 of a full repaint: 18 of its 25 rows.
    EXPECT_LT(diff.size(), full.size() * 18 / 25);
}

}  // namespace
}  // namespace qav
