#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "core/keys/key.h"
#include "core/keys/scan_codes.h"

namespace qav {

// One keyboard event of a Windows console, as its input records carry it, with the same
// field meanings and flag values, so that the host copies the fields across and this table
// stays free of the platform's headers.
struct KeyRecord {
    bool key_down = true;
    std::uint16_t repeat_count = 1;
    std::uint16_t virtual_key = 0;
    std::uint16_t scan_code = 0;  // the PC keyboard's make code of the key's position
    char16_t character = 0;       // UTF-16 code unit the layout gives, 0 for none
    std::uint32_t control_state = 0;
};

// Flags of KeyRecord::control_state.
namespace key_state {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t num_lock = 0x0020;
inline constexpr std::uint32_t scroll_lock = 0x0040;
inline constexpr std::uint32_t caps_lock = 0x0080;
inline constexpr std::uint32_t enhanced = 0x0100;  // cursor block, keypad Enter and /, ...
}  // namespace key_state

// The few virtual keys whose records say more than their scan code does.
namespace virtual_key {
inline constexpr std::uint16_t cancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t shift = 0x10;
inline constexpr std::uint16_t control = 0x11;
inline constexpr std::uint16_t menu = 0x12;    // Alt
inline constexpr std::uint16_t packet = 0xE7;  // a character without a key (paste, IME)
}  // namespace virtual_key

// Ctrl+Break as the PC's keyboard buffer holds it: code 0 with scan code 0. poll_key drops
// it; the entry line takes it as a break.
inline constexpr Key ctrl_break_key = Key::extended(scan::ctrl_break);

// Turns console key records into the keys of a PC keyboard, as its firmware would have
// reported the same key presses: by the key's position (scan code) and the Shift, Ctrl and
// Alt state, with the layout's character where the key types one.
//
// - Key releases give nothing, except the release of Alt that carries a character (a code
//   typed with Alt on the numeric pad, or a character pasted in).
// - A record's repeat count gives that many keys.
// - A character made of two UTF-16 records (a surrogate pair) is one character; none of them
//   exists in code page 437, so such a pair gives nothing, and neither does a stray half.
// - AltGr (reported as right Alt with left Ctrl) and Ctrl+Alt type the character the layout
//   gives them; Alt alone makes the key an Alt key by its position.
// - Characters that code page 437 lacks are dropped.
class KeyRecordDecoder {
  public:
    void feed(const KeyRecord& record);
    std::optional<Key> next_key();
    bool empty() const { return keys_.empty(); }

  private:
    void surrogate(char16_t unit);

    std::deque<Key> keys_;
    char16_t high_surrogate_ = 0;
};

// The key one press of the record's key gives, or nothing for a key the PC keyboard would not
// report (Shift alone, a dead key, Alt on the numeric pad while a code is typed).
// Surrogate halves are left to KeyRecordDecoder.
std::optional<Key> translate_key_record(const KeyRecord& record);

}  // namespace qav
