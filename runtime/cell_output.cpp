#include "runtime/cell_output.h"

namespace qav {

void CellOutput::present() {
    const int bells = take_bells();
    screen_.take_scrolls();  // a host of cells redraws changed rows; scrolls are no cheaper
    const Frame frame = current_frame();
    if (!host_.screen_fits()) {
        // The host shows its notice; once the screen fits, every row is drawn again.
        diff_.invalidate();
        if (bells > 0) {
            CellUpdate update{&frame.cells,        {},           frame.cursor_row,
                              frame.cursor_column, frame.cursor, bells};
            host_.draw_cells(update);
        }
        return;
    }
    if (const auto update = diff_.next(frame, bells)) host_.draw_cells(*update);
}

void CellOutput::repaint() {
    diff_.invalidate();
}

bool CellOutput::screen_hidden() const {
    return !host_.screen_fits();
}

void CellOutput::release() {
    hide_cursor();
    present();
}

}  // namespace qav
