#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "core/key.h"
#include "core/terminal_abilities.h"

namespace qav {

// Turns the bytes a terminal sends for key presses into the keys of a PC keyboard.
//
// A key is one character (code 1 to 255), or two: code 0 and the PC keyboard's scan code,
// for keys that have no character (function, cursor and editing keys, Alt combinations).
// Every byte below 128 is a key of its own (Ctrl+C is 3, Enter 13), except that 127 is
// Backspace (8), 0 is Ctrl+2 (scan code 3) and 27 may start a terminal sequence. A sequence
// that the PC keyboard has no key for is consumed whole and dropped, never seen as typing.
// Bytes may arrive in any pieces: a sequence cut between two feed() calls decodes as if it
// had come whole.
//
// ESC followed by a key is Alt with that key. Only time tells a lone Esc from the start of
// a sequence: when no more bytes come within the terminal's escape delay, the caller calls
// flush_partial().
//
// The key strings of the terminal's description, where given, are read before the built-in
// table: where the two disagree, the description knows its terminal (st's bare CSI P is its
// Del, not F1 as elsewhere; the linux console's ESC Tab is Shift+Tab, not Alt+Tab). Only
// strings of the forms the decoder reads are taken: ESC with one byte, CSI, SS3 and the linux
// console's ESC [ [ with a letter.
class KeyDecoder {
  public:
    KeyDecoder() = default;
    explicit KeyDecoder(std::vector<KeyString> described);

    // Decodes the bytes and queues every key they complete.
    void feed(std::string_view bytes);

    // Whether an incomplete sequence is held, waiting for more bytes.
    bool has_partial() const { return state_ != State::ground; }

    // Settles the held bytes as if no more will follow: a lone ESC is the Esc key, ESC ESC
    // is Alt+Esc, ESC with one of [ O P ] _ is Alt with that key, anything else is dropped.
    void flush_partial();

    // Takes the oldest decoded key.
    std::optional<Key> next_key();

  private:
    enum class State : std::uint8_t {
        ground,
        escape,         // after ESC; alt_ set after ESC ESC
        csi,            // after ESC [
        ss3,            // after ESC O
        linux_fkey,     // after ESC [ [
        mouse,          // skipping the three bytes of a classic mouse report
        string,         // inside a terminal string (OSC, DCS, APC)
        string_escape,  // ESC inside a terminal string
        utf8,           // inside a multi-byte UTF-8 character
    };

    bool step(unsigned char byte);
    void start_sequence(State state);
    void finish_csi(unsigned char final_byte);
    void finish_ss3(unsigned char final_byte);
    void start_utf8(unsigned char byte);
    void reset();
    void emit_char(std::uint8_t code);
    void emit_scan(std::uint8_t code);
    void emit_alt_byte(unsigned char byte);
    void emit(std::optional<Key> key);
    // Emits the key that the description names for ESC, `intro`, `params` and `final_byte`;
    // false when it names none.
    bool emit_described(std::string_view intro, std::string_view params, unsigned char final_byte);

    static constexpr std::size_t max_params = 16;

    std::vector<KeyString> described_;  // sorted by their bytes
    std::deque<Key> keys_;
    State state_ = State::ground;
    bool alt_ = false;  // the sequence being read was preceded by an extra ESC
    char params_[max_params] = {};
    std::uint8_t params_length_ = 0;
    bool params_overflow_ = false;
    unsigned char string_intro_ = 0;
    bool string_has_content_ = false;
    std::uint8_t mouse_left_ = 0;
    char32_t utf8_value_ = 0;
    std::uint8_t utf8_left_ = 0;
    unsigned char utf8_low_ = 0;   // range of the next continuation byte; narrower for the
    unsigned char utf8_high_ = 0;  // first one after some lead bytes
};

// Whether poll_key hands the key to its caller: characters 1 to 255 except 253, and the
// scan codes 3, 15 to 25, 30 to 38, 44 to 50, 59 to 68, 71 to 73, 75, 77 and 79 to 140.
bool poll_key_accepts(Key key);

}  // namespace qav
