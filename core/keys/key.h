#pragma once

#include <cstdint>

namespace qav {

// One key as poll_key hands it over: no key, a key with a character code, or an extended key
// that has no character and is known by the PC keyboard's scan code alone.
class Key {
  public:
    // No key.
    constexpr Key() = default;

    static constexpr Key character(std::uint8_t code) { return Key(Kind::Character, code); }
    static constexpr Key extended(std::uint8_t scan) { return Key(Kind::Extended, scan); }

    constexpr bool empty() const { return kind_ == Kind::None; }
    constexpr bool is_character() const { return kind_ == Kind::Character; }
    constexpr bool is_extended() const { return kind_ == Kind::Extended; }
    // The character code of a character key, else 0.
    constexpr std::uint8_t code() const { return is_character() ? value_ : 0; }
    // The scan code of an extended key, else 0.
    constexpr std::uint8_t scan() const { return is_extended() ? value_ : 0; }

    friend constexpr bool operator==(Key, Key) = default;

  private:
    enum class Kind : std::uint8_t { None, Character, Extended };
    constexpr Key(Kind kind, std::uint8_t value) : kind_(kind), value_(value) {}

    Kind kind_ = Kind::None;
    std::uint8_t value_ = 0;
};

// The character code that never reaches the program from the keyboard: it is dropped as
// Ctrl-Break is.
inline constexpr std::uint8_t dropped_key_code = 253;
// The byte that a redirected standard input never hands over as a key.
inline constexpr std::uint8_t dropped_input_byte = 254;

}  // namespace qav
