#pragma once

#include <cstdint>

// The PC keyboard's scan codes, as the second byte of an extended key.
namespace qav::scan {

// clang-format off

// The keys that poll_key hands to the program.
inline constexpr std::uint8_t ctrl_2 = 3;
inline constexpr std::uint8_t shift_tab = 15;
inline constexpr std::uint8_t alt_q = 16;  // Alt with the top letter row, Q to P: 16 to 25
inline constexpr std::uint8_t alt_p = 25;
inline constexpr std::uint8_t alt_a = 30;  // the middle row, A to L: 30 to 38
inline constexpr std::uint8_t alt_l = 38;
inline constexpr std::uint8_t alt_z = 44;  // the bottom row, Z to M: 44 to 50
inline constexpr std::uint8_t alt_m = 50;
inline constexpr std::uint8_t f1 = 59;     // F1 to F10: 59 to 68
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t shift_f1 = 84;  // Shift, Ctrl and Alt with F1 to F10
inline constexpr std::uint8_t ctrl_f1 = 94;
inline constexpr std::uint8_t alt_f1 = 104;
inline constexpr std::uint8_t alt_f10 = 113;
inline constexpr std::uint8_t ctrl_print_screen = 114;
inline constexpr std::uint8_t ctrl_left = 115;
inline constexpr std::uint8_t ctrl_right = 116;
inline constexpr std::uint8_t ctrl_end = 117;
inline constexpr std::uint8_t ctrl_page_down = 118;
inline constexpr std::uint8_t ctrl_home = 119;
inline constexpr std::uint8_t alt_1 = 120;       // Alt with 1 to 0: 120 to 129
inline constexpr std::uint8_t alt_equals = 131;  // after Alt with -, 130
inline constexpr std::uint8_t ctrl_page_up = 132;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
inline constexpr std::uint8_t shift_f11 = 135;  // Shift, Ctrl and Alt with F11 and F12
inline constexpr std::uint8_t ctrl_f11 = 137;
inline constexpr std::uint8_t alt_f11 = 139;
inline constexpr std::uint8_t alt_f12 = 140;

// Keys the keyboard has but poll_key drops.
inline constexpr std::uint8_t ctrl_break = 0;  // the keyboard buffer holds code 0, scan code 0
inline constexpr std::uint8_t alt_escape = 1;
inline constexpr std::uint8_t alt_backspace = 14;
inline constexpr std::uint8_t alt_left_bracket = 26;  // and Alt with ]: 27
inline constexpr std::uint8_t alt_enter = 28;
inline constexpr std::uint8_t alt_semicolon = 39;     // and Alt with ' and `: 40, 41
inline constexpr std::uint8_t alt_backslash = 43;
inline constexpr std::uint8_t alt_comma = 51;         // and Alt with . and /: 52, 53
inline constexpr std::uint8_t centre = 76;            // keypad 5
inline constexpr std::uint8_t ctrl_up = 141;
inline constexpr std::uint8_t ctrl_centre = 143;
inline constexpr std::uint8_t ctrl_down = 145;
inline constexpr std::uint8_t ctrl_insert = 146;
inline constexpr std::uint8_t ctrl_del = 147;
inline constexpr std::uint8_t ctrl_tab = 148;
inline constexpr std::uint8_t alt_home = 151;
inline constexpr std::uint8_t alt_up = 152;
inline constexpr std::uint8_t alt_page_up = 153;
inline constexpr std::uint8_t alt_left = 155;
inline constexpr std::uint8_t alt_right = 157;
inline constexpr std::uint8_t alt_end = 159;
inline constexpr std::uint8_t alt_down = 160;
inline constexpr std::uint8_t alt_page_down = 161;
inline constexpr std::uint8_t alt_insert = 162;
inline constexpr std::uint8_t alt_del = 163;
inline constexpr std::uint8_t alt_tab = 165;
inline constexpr std::uint8_t alt_keypad_enter = 166;

// clang-format on

}  // namespace qav::scan
