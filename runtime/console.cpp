/*
 * The free functions for printing, colour, keys and the clock act on one shared Console, which
 * install_console must create before they are called. That Console joins a screen model to an
 * output and an input suited to the host. Its idle presents the output before waiting for input,
 * and wait_key alternates polling with idling until a key comes.
 */
#include "runtime/console.h"

#include <memory>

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

// Drops keys typed while the screen is hidden, emptying key each time so that no dropped one
// lingers when the loop ends on another status.
KeyStatus Console::next_key(Key& key) {
    for (;;) {
        const KeyStatus status = input_->next_key(key);
        if (status != KeyStatus::Key || !typed_unseen()) return status;
        key = Key{};
    }
}

QAV_KEY_PATH KeyStatus Console::next_entry_key(Key& key) {
    for (;;) {
        const KeyStatus status = input_->next_entry_key(key);
        if (status != KeyStatus::Key || !typed_unseen()) return status;
        key = Key{};
    }
}

QAV_KEY_PATH void Console::idle() {
    output_->present();
    if (input_->wait()) output_->repaint();
}

// Works once. The last present inside the output's release must come before the host restores the
// terminal, as a console already given back draws nothing.
void Console::release() {
    if (released_) return;
    released_ = true;
    screen_.remove_key_labels();
    output_->release();
    host_.restore_terminal();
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
    // Backgrounds 8 to 15 fold onto 0 to 7, and foregrounds from 16 set bit 7: foreground 20 on
    // background 1 gives 4 + 16 + 128 = 148.
    int attribute = (foreground & 15) + 16 * (background & 7);
    if (foreground >= 16) attribute += 128;
    console().screen().set_attribute(static_cast<std::uint8_t>(attribute));
}

void toggle_key_labels() {
    console().screen().toggle_key_labels();
}

// Does not wait: the key is empty when none is ready.
Key poll_key() {
    Key key;
    if (console().next_key(key) == KeyStatus::EndOfInput) end_program();
    return key;
}

void idle_until_input() {
    console().idle();
}

Key wait_key() {
    for (;;) {
        const Key key = poll_key();
        if (!key.empty()) return key;
        idle_until_input();
    }
}

std::string clock_time() {
    return format_clock_time(console().host().local_time());
}

std::string clock_date() {
    return format_clock_date(console().host().local_time());
}

}  // namespace qav
