#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/keys/pointer_targets.h"

namespace qav {

// The one rule for a click of the primary button, on every host that has a pointer: a press
// and a release on the same menu entry types that entry's number and Enter, as if typed; while
// the program waits for any key, a press and a release anywhere on the screen is that key
// (Enter); anywhere else a click does nothing. A drag from one entry to another is no click,
// and neither is a release without its press.
//
// A double click acts once: a press that follows the one before it within
// double_click_ms (or that the host itself calls the second of a double click) is part of the
// same click, so that it cannot turn the page the first one opened.
class PointerClicks {
  public:
    // About the double-click time that desktops default to.
    static constexpr std::int64_t double_click_ms = 500;

    // Where a click chooses something from now on; a press already held keeps what it was on.
    // Copied into the storage kept from the last time: a menu pass allocates nothing.
    void set_targets(const PointerTargets& targets) {
        targets_.entries.assign(targets.entries.begin(), targets.entries.end());
        targets_.any_key = targets.any_key;
    }
    const PointerTargets& targets() const { return targets_; }

    // `time_ms` from any steady clock; `second_of_double` where the host tells double clicks
    // apart itself.
    void press(int row, int column, std::int64_t time_ms, bool second_of_double = false);
    // The characters the click typed, oldest first; empty for none.
    std::string release(int row, int column);
    // A held press is let go without a click (typed keys thrown away, the screen unseen).
    void forget() { held_.reset(); }

  private:
    // What a press or release is on: an entry's number, or any_key_target.
    std::optional<int> target_at(int row, int column) const;
    static constexpr int any_key_target = 0;

    PointerTargets targets_;
    std::optional<int> held_;  // what the press that is still down is on
    std::optional<std::int64_t> last_press_ms_;
};

}  // namespace qav
