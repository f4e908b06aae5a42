#include "runtime/console.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/clock/clock.h"
#include "core/toolchain/key_path.h"
#include "dos/error_code.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"

namespace qav {

namespace {

std::unique_ptr<Console> installed;

}  // namespace

QAV_KEY_PATH Console& console() {
    return *installed;
}

void install_console(Host& host) {
    installed = std::make_unique<Console>(host);
}

Console::Console(Host& host)
    : host_(host),
      input_terminal_(host.input_is_terminal()),
      output_terminal_(host.output_is_terminal()),
      output_(make_console_output(host, screen_)),
      input_(make_console_input(host)) {}

// Only typed keys: what comes from a file or a pipe was not typed at an unseen screen.
bool Console::typed_unseen() const {
    return input_terminal_ && output_->screen_hidden();
}

KeyStatus Console::next_key(Key& key) {
    update_pointer_targets();
    for (;;) {
        const KeyStatus status = input_->next_key(key);
        if (status != KeyStatus::Key || !typed_unseen()) return status;
        key = Key{};
    }
}

QAV_KEY_PATH KeyStatus Console::next_entry_key(Key& key) {
    update_pointer_targets();
    for (;;) {
        const KeyStatus status = input_->next_entry_key(key);
        if (status != KeyStatus::Key || !typed_unseen()) return status;
        key = Key{};
    }
}

QAV_KEY_PATH void Console::idle() {
    update_pointer_targets();
    output_->present();
    if (input_->wait()) output_->repaint();
}

void Console::release(bool handing_over) {
    if (released_) return;
    released_ = true;
    screen_.remove_key_labels();
    input_->await_terminal_answers(handing_over);
    output_->release();
    host_.restore_terminal();
}

void Console::place_menu_entry(int first_column, int last_column, int number) {
    entries_.push_back(
        {screen_.cursor_row(), screen_.scroll_count(), first_column, last_column, number});
    pointer_changed_ = true;
}

void Console::clear_menu_entries() {
    entries_.clear();
    pointer_changed_ = true;
}

void Console::set_any_key_wait(bool waiting) {
    any_key_wait_ = waiting;
    pointer_changed_ = true;
}

void Console::send_pointer_targets() {
    pointer_changed_ = false;
    pointer_scroll_count_ = screen_.scroll_count();
    // Made in storage kept from pass to pass: the menu's loop allocates nothing.
    PointerTargets& now = next_pointer_targets_;
    now.entries.clear();
    now.any_key = any_key_wait_;
    // At a wait for any key every click is that key, wherever the entries are.
    if (!any_key_wait_) {
        for (const PlacedEntry& e : entries_) {
            const auto moved = static_cast<int>(pointer_scroll_count_ - e.scroll_count);
            const int row = e.row - moved;
            if (row >= 1) now.entries.push_back({row, e.first_column, e.last_column, e.number});
        }
    }
    const auto same = [](const PointerTarget& a, const PointerTarget& b) {
        return a.row == b.row && a.first_column == b.first_column &&
               a.last_column == b.last_column && a.number == b.number;
    };
    if (now.any_key == pointer_targets_.any_key &&
        std::equal(now.entries.begin(), now.entries.end(), pointer_targets_.entries.begin(),
                   pointer_targets_.entries.end(), same))
        return;
    pointer_targets_.entries.assign(now.entries.begin(), now.entries.end());
    pointer_targets_.any_key = now.any_key;
    host_.set_pointer_targets(pointer_targets_);
    input_->set_pointer_targets(pointer_targets_);
}

// The operations

void print_line(std::string_view text) {
    console().print_line(text);
}

void print_inline(std::string_view text) {
    console().print_inline(text);
}

void clear_screen() {
    console().screen().clear();
}

void set_colour(std::int16_t foreground, std::int16_t background, source_location where) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        fatal_error(ErrorCode::IllegalFunctionCall, where);
    int attribute = (foreground & 15) + 16 * (background & 7);
    if (foreground >= 16) attribute += 128;
    console().screen().set_attribute(static_cast<std::uint8_t>(attribute));
}

void toggle_key_labels() {
    console().screen().toggle_key_labels();
}

Key poll_key() {
    Key key;
    if (console().next_key(key) == KeyStatus::EndOfInput) end_program();
    return key;
}

void idle_until_input() {
    console().idle();
}

Key wait_key() {
    const AnyKeyWait waiting(console());
    for (;;) {
        const Key key = poll_key();
        if (!key.empty()) return key;
        idle_until_input();
    }
}

void place_menu_entry(int first_column, int last_column, int number) {
    console().place_menu_entry(first_column, last_column, number);
}

void clear_menu_entries() {
    console().clear_menu_entries();
}

std::string clock_time() {
    return format_clock_time(console().host().local_time());
}

std::string clock_date() {
    return format_clock_date(console().host().local_time());
}

}  // namespace qav
