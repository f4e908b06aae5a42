/*
 * Feeds pairs of frames to a CellDiff and checks which rows, cursor state and bells come out of
 * it. The table describes how the second frame differs from the first; one loop builds both from
 * the same base frame, so a case need state nothing but its edit. Each case makes its own
 * CellDiff, because the diff remembers what it last handed out and would carry that into the next
 * case.
 */
#include "core/screen/cell_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/frames.h"

namespace qav {
namespace {

using testing::blank_frame;
using testing::put_text;

std::vector<int> changed_rows(const CellUpdate& update) {
    std::vector<int> rows;
    for (int row = 1; row <= screen_rows; ++row)
        if (update.changed[static_cast<std::size_t>(row - 1)]) rows.push_back(row);
    return rows;
}

std::vector<int> all_rows() {
    std::vector<int> rows;
    for (int row = 1; row <= screen_rows; ++row) rows.push_back(row);
    return rows;
}

// Each case: a host already shows a first frame (unless `fresh`), then is handed a second one.
struct DiffCase {
    const char* name;
    bool fresh;       // the second frame is the first the diff sees
    bool invalidate;  // the host lost what it showed in between
    std::function<void(Frame&)> edit;
    int bells;
    bool expect_update;
    // Rows count from 1: the attribute case edits cells[24 * 80], the first cell of row 25, and so
    // expects {25}. An empty list with expect_update set means that the cursor or the bells alone
    // caused the update.
    std::vector<int> rows;
};

TEST(CellDiff, HandsOutOnlyWhatChanged) {
    const std::vector<DiffCase> cases = {
        {"first frame", true, false, [](Frame&) {}, 0, true, all_rows()},
        {"nothing changed", false, false, [](Frame&) {}, 0, false, {}},
        {"one cell", false, false, [](Frame& f) { put_text(f, 7, 80, "x", 7); }, 0, true, {7}},
        {"attribute only",
         false,
         false,
         [](Frame& f) { f.cells[24 * 80].attribute = 0x70; },
         0,
         true,
         {25}},
        {"two rows",
         false,
         false,
         [](Frame& f) {
             put_text(f, 1, 1, "a", 7);
             put_text(f, 24, 1, "b", 7);
         },
         0,
         true,
         {1, 24}},
        {"cursor moves", false, false, [](Frame& f) { f.cursor_column = 9; }, 0, true, {}},
        {"cursor shape",
         false,
         false,
         [](Frame& f) { f.cursor = CursorShape::Block; },
         0,
         true,
         {}},
        {"bells only", false, false, [](Frame&) {}, 2, true, {}},
        {"scroll hint alone", false, false, [](Frame& f) { f.scrolled = 1; }, 0, false, {}},
        {"after invalidate", false, true, [](Frame&) {}, 0, true, all_rows()},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        CellDiff diff;
        Frame frame = blank_frame(7);
        put_text(frame, 3, 1, "Oil grades", 0x1e);
        frame.cursor_row = 5;
        frame.cursor_column = 4;
        frame.cursor = CursorShape::Underline;
        if (!c.fresh) {
            ASSERT_TRUE(diff.next(frame, 0).has_value());
        }
        if (c.invalidate) diff.invalidate();
        // The edit alters the same frame object that the diff was given before, so the change is
        // found only if the diff does not compare against that object itself.
        c.edit(frame);
        const auto update = diff.next(frame, c.bells);
        ASSERT_EQ(update.has_value(), c.expect_update);
        // The lines below dereference the update, so a case that rightly has none must stop here.
        if (!update) continue;
        EXPECT_EQ(changed_rows(*update), c.rows);
        EXPECT_EQ(update->bells, c.bells);
        EXPECT_EQ(update->cursor_row, frame.cursor_row);
        EXPECT_EQ(update->cursor_column, frame.cursor_column);
        EXPECT_EQ(update->cursor, frame.cursor);
        EXPECT_TRUE(*update->cells == frame.cells);
        // Handed out once: the same frame again is nothing new.
        EXPECT_FALSE(diff.next(frame, 0).has_value());
    }
}

}  // namespace
}  // namespace qav
