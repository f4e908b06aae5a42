/*
 * Compares each frame with a stored copy of the last one handed out, flags the rows that differ,
 * and stores the new frame once an update is due.
 */
#include "core/screen/cell_frame.h"

#include <algorithm>

namespace qav {

std::optional<CellUpdate> CellDiff::next(const Frame& frame, int bells) {
    // The update points at shown_ itself, which gets the frame's cells only after the comparison;
    // copying earlier would make every row look unchanged.
    CellUpdate update{&shown_, {}, frame.cursor_row, frame.cursor_column, frame.cursor, bells};
    bool any = bells > 0;
    for (int row = 0; row < screen_rows; ++row) {
        const auto begin = frame.cells.begin() + row * screen_columns;
        // While shown_valid_ is false the stored cells are not consulted, and every row counts as
        // changed.
        const bool changed = !shown_valid_ || !std::equal(begin, begin + screen_columns,
                                                          shown_.begin() + row * screen_columns);
        update.changed[static_cast<std::size_t>(row)] = changed;
        any = any || changed;
    }
    // The cursor counts even where hidden: a host leaves it at its place when the program ends.
    any = any || frame.cursor_row != cursor_row_ || frame.cursor_column != cursor_column_ ||
          frame.cursor != cursor_;
    if (!any) return std::nullopt;
    shown_ = frame.cells;
    shown_valid_ = true;
    cursor_row_ = frame.cursor_row;
    cursor_column_ = frame.cursor_column;
    cursor_ = frame.cursor;
    return update;
}

}  // namespace qav
