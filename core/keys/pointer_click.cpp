/*
 * Turns presses and releases at screen cells into typed text: press stores the target under the
 * pointer in held_, and release types it only if it ends on the same target.
 */
#include "core/keys/pointer_click.h"

#include "core/screen/text_screen.h"

namespace qav {

std::optional<int> PointerClicks::target_at(int row, int column) const {
    // Rows and columns count from 1, so positions outside the grid choose nothing, even while any
    // key is awaited.
    if (row < 1 || row > screen_rows || column < 1 || column > screen_columns) return std::nullopt;
    if (targets_.any_key) return any_key_target;
    for (const PointerTarget& t : targets_.entries) {
        if (t.row == row && column >= t.first_column && column <= t.last_column) return t.number;
    }
    return std::nullopt;
}

void PointerClicks::press(int row, int column, std::int64_t time_ms, bool second_of_double) {
    const bool repeated =
        second_of_double || (last_press_ms_ && time_ms - *last_press_ms_ < double_click_ms);
    // Repeats move the time too: of presses at 0, 400 and 800 ms, only the first can click.
    last_press_ms_ = time_ms;
    held_ = repeated ? std::nullopt : target_at(row, column);
}

std::string PointerClicks::release(int row, int column) {
    const std::optional<int> pressed = held_;
    // Cleared before the comparison, so a release elsewhere also uses up the press.
    held_.reset();
    if (!pressed || target_at(row, column) != pressed) return {};
    if (*pressed == any_key_target) return "\r";
    return std::to_string(*pressed) + "\r";
}

}  // namespace qav
