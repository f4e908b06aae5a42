// The frame writer's abilities raised after frames have gone out, as a terminal's answers
// raise them: the terminal must end up showing the frame in the new way, for only the cells
// whose colours are sent otherwise now.
#include <gtest/gtest.h>

#include "core/terminal/frame_writer.h"
#include "tests/support/frames.h"
#include "tests/support/terminal_emulator.h"

namespace qav {
namespace {

using testing::blank_frame;
using testing::put_text;
using testing::TerminalEmulator;

ScreenAbilities with(ColourDepth colours, bool cursor_shape) {
    ScreenAbilities a;
    a.colours = colours;
    a.cursor_shape = cursor_shape;
    return a;
}

Frame menu_frame() {
    Frame frame = blank_frame(0x07);
    put_text(frame, 8, 22, "QAV's Anthologium", 0x06);  // brown on black
    put_text(frame, 12, 10, "on blue", 0x1E);
    frame.cursor = CursorShape::Underline;
    frame.cursor_row = 24;
    frame.cursor_column = 46;
    return frame;
}

TEST(FrameWriterAbilities, RaisedColoursRepaintTheCellsShownOtherwise) {
    struct Case {
        const char* name;
        ColourDepth from, to;
    };
    const Case cases[] = {
        {"8 to 24-bit", ColourDepth::Eight, ColourDepth::Direct},
        {"8 to the palette", ColourDepth::Eight, ColourDepth::Palette256},
        {"palette to 24-bit", ColourDepth::Palette256, ColourDepth::Direct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame frame = menu_frame();
        TerminalEmulator emulator;
        FrameScratch scratch;
        FrameWriter writer(with(c.from, true), scratch);
        emulator.feed(writer.render(frame, {80, 25}));
        const std::uint32_t rows = writer.change_abilities(with(c.to, true));
        EXPECT_EQ(rows, FrameWriter::all_rows) << "every row has cells in colour";
        // The model has not changed: only the rows the writer names are looked at again.
        emulator.feed(writer.render(frame, {80, 25}, 0, rows));
        EXPECT_EQ(emulator.difference(frame), "");
        // The same as a writer that knew from the start.
        TerminalEmulator fresh;
        FrameWriter knew(with(c.to, true), scratch);
        fresh.feed(knew.render(frame, {80, 25}));
        for (const auto& [row, column] : {std::pair{8, 22}, std::pair{12, 10}, std::pair{1, 1}})
            EXPECT_EQ(emulator.foreground_rgb(row, column), fresh.foreground_rgb(row, column))
                << row << "," << column;
        EXPECT_EQ(writer.render(frame, {80, 25}), "") << "all of it shown now";
    }
}

TEST(FrameWriterAbilities, RaisedCursorShapesRepaintNoCell) {
    const Frame frame = menu_frame();
    TerminalEmulator emulator;
    FrameScratch scratch;
    FrameWriter writer(with(ColourDepth::Palette256, false), scratch);
    emulator.feed(writer.render(frame, {80, 25}));
    EXPECT_EQ(writer.change_abilities(with(ColourDepth::Palette256, true)), 0u);
    // Only the cursor's shape is sent, where the entry line shows it.
    EXPECT_EQ(writer.render(frame, {80, 25}, 0, 0), "\x1b[3 q");
    EXPECT_TRUE(writer.release(frame).find("\x1b[0 q") != std::string::npos)
        << "the user's shape given back";
}

}  // namespace
}  // namespace qav
