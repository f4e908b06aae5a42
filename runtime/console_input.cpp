#include "runtime/console_input.h"

#include <chrono>
#include <optional>
#include <string>

#include "core/keys/key_record.h"
#include "core/toolchain/key_path.h"

namespace qav {

namespace {

// How long a lone ESC waits for the rest of a terminal sequence before it counts as Esc.
constexpr int escape_delay_ms = 30;
// How long a pointer report cut short waits for its rest: a terminal sends one whole, so only
// the way to us (a slow link) can hold part of it back, and what follows must not be typed.
constexpr int pointer_report_delay_ms = 1000;

// How long the rest of a terminal's reply is waited for, once its start has shown it is no
// key: over a network it may come in pieces, and a piece dropped would be typed.
constexpr int reply_delay_ms = 500;

}  // namespace

QAV_KEY_PATH bool KeyboardInput::pull_input() {
    if (terminal_gone_) return false;
    std::string bytes;
    // One byte at a time: what the program has not used yet stays in the terminal for a
    // program started in our place.
    const ReadStatus status = host_.read_input(bytes, 1);
    // A terminal that reads as ended has hung up: no key can come any more.
    if (status == ReadStatus::EndOfInput) terminal_gone_ = true;
    if (status != ReadStatus::Data) return false;
    decoder_.feed(bytes);
    take_pointer_reports();
    return true;
}

void KeyboardInput::take_pointer_reports() {
    while (const std::optional<PointerReport> report = decoder_.next_pointer_report()) {
        // Another button, or one held with Shift, Alt or Ctrl, is no click of ours: the
        // terminal left it to us only because it did not take it itself.
        if (report->button != 0 || report->modified) continue;
        if (report->press) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            clicks_.press(report->row, report->column,
                          std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        } else {
            clicked_ += clicks_.release(report->row, report->column);
        }
    }
}

QAV_KEY_PATH KeyStatus KeyboardInput::next_key(Key& key) {
    for (;;) {
        std::optional<Key> decoded;
        if (!clicked_.empty()) [[unlikely]] {
            decoded = Key::character(static_cast<std::uint8_t>(clicked_.front()));
            clicked_.erase(0, 1);
        } else {
            decoded = decoder_.next_key();
        }
        if (!decoded) {
            if (pull_input()) continue;
            return terminal_gone_ ? KeyStatus::EndOfInput : KeyStatus::None;
        }
        if (poll_key_accepts(*decoded)) {
            key = *decoded;
            return KeyStatus::Key;
        }
    }
}

QAV_KEY_PATH bool KeyboardInput::wait() {
    if (decoder_.has_partial()) {
        // A repaint request cuts the delay short: the rest of the sequence gets another one.
        const int delay = decoder_.has_partial_pointer_report() ? pointer_report_delay_ms
                          : decoder_.has_partial_reply()        ? reply_delay_ms
                                                                : escape_delay_ms;
        if (host_.wait_for_input(delay)) return true;
        if (!pull_input()) decoder_.flush_partial();
        return false;
    }
    return host_.wait_for_input(-1);
}

void KeyboardInput::discard_typed_keys() {
    while (pull_input()) {
    }
    // The rest of a reply is still to come, and is no typing to throw away either.
    if (!decoder_.has_partial_reply()) decoder_.flush_partial();
    while (decoder_.next_key()) {
    }
    clicked_.clear();
    clicks_.forget();
}

KeyStatus HostKeyInput::next_key(Key& key) {
    for (;;) {
        const Key typed = host_.take_key();
        if (typed.empty()) return KeyStatus::None;
        if (poll_key_accepts(typed)) {
            key = typed;
            return KeyStatus::Key;
        }
    }
}

KeyStatus HostKeyInput::next_entry_key(Key& key) {
    for (;;) {
        const Key typed = host_.take_key();
        if (typed.empty()) return KeyStatus::None;
        if (typed == ctrl_break_key || poll_key_accepts(typed)) {
            key = typed;
            return KeyStatus::Key;
        }
    }
}

void HostKeyInput::discard_typed_keys() {
    while (!host_.take_key().empty()) {
    }
}

KeyStatus RedirectedInput::next_key(Key& key) {
    std::string byte;
    switch (host_.read_input(byte, 1)) {
        case ReadStatus::EndOfInput:
            return KeyStatus::EndOfInput;
        case ReadStatus::Nothing:
            return KeyStatus::None;
        case ReadStatus::Data:
            break;
    }
    const auto code = static_cast<std::uint8_t>(byte[0]);
    after_carriage_return_ = code == '\r';
    if (code == dropped_input_byte) return KeyStatus::None;
    key = Key::character(code);
    return KeyStatus::Key;
}

KeyStatus RedirectedInput::next_entry_key(Key& key) {
    for (;;) {
        // The line feed of a CR LF pair is not a second, empty entry.
        const bool after_carriage_return = after_carriage_return_;
        const KeyStatus status = next_key(key);
        if (status != KeyStatus::Key || key != Key::character('\n')) return status;
        if (!after_carriage_return) {
            key = Key::character('\r');  // a Unix line end ends the entry too
            return status;
        }
    }
}

}  // namespace qav
