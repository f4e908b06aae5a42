#include "runtime/console_input.h"

#include <optional>
#include <string>

#include "core/keys/key_record.h"
#include "core/toolchain/key_path.h"

namespace qav {

namespace {

// How long a lone ESC waits for the rest of a terminal sequence before it counts as Esc.
constexpr int escape_delay_ms = 30;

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
    return true;
}

QAV_KEY_PATH KeyStatus KeyboardInput::next_key(Key& key) {
    for (;;) {
        const std::optional<Key> decoded = decoder_.next_key();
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
        if (host_.wait_for_input(escape_delay_ms)) return true;
        if (!pull_input()) decoder_.flush_partial();
        return false;
    }
    return host_.wait_for_input(-1);
}

void KeyboardInput::discard_typed_keys() {
    while (pull_input()) {
    }
    decoder_.flush_partial();
    while (decoder_.next_key()) {
    }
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
