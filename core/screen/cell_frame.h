#pragma once

#include <array>
#include <optional>

#include "core/screen/frame.h"
#include "core/screen/terminal.h"
#include "core/screen/text_screen.h"

namespace qav {

// A frame for a host that draws cells itself (a web page, a console window): the whole grid,
// which rows differ from what the host shows, and where the cursor is.
struct CellUpdate {
    // The frame's cells, valid until the next call of CellDiff::next or invalidate.
    const CellGrid* cells;
    // Rows (index 0 is row 1) whose cells differ from the last update handed out.
    std::array<bool, screen_rows> changed;
    int cursor_row;
    int cursor_column;
    CursorShape cursor;
    int bells;
};

// Remembers what a cell-drawing host shows, and tells it only what changed.
class CellDiff {
  public:
    // The update that brings the host from what it shows to `frame`, sounding `bells` bells;
    // nothing when the host shows the frame already and there is no bell. The first frame,
    // and the first after invalidate(), changes every row.
    std::optional<CellUpdate> next(const Frame& frame, int bells);
    // The host no longer shows what it was handed (its window was redrawn, or was too small).
    void invalidate() { shown_valid_ = false; }

  private:
    bool shown_valid_ = false;
    CellGrid shown_{};
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    CursorShape cursor_ = CursorShape::Hidden;
};

}  // namespace qav
