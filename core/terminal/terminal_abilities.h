#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qav {

// How the terminal shows colour, and so how the sixteen CGA colours are asked for.
enum class ColourDepth : std::uint8_t {
    Monochrome,  // no colour at all: bright as bold, dark on light as reverse video
    Eight,       // ANSI 30-37 and 40-47; the bright foregrounds as bold
    Sixteen,     // the ANSI colours with their bright ones (SGR 90-97)
    Palette256,  // the entries of the 256-colour palette nearest the CGA colours
    Direct,      // 24-bit RGB: the CGA colours exactly
};

// What the screen may use of the terminal. The frame writer speaks ANSI (ECMA-48) throughout;
// these say which of its sequences the terminal lacks and which modes it needs.
struct ScreenAbilities {
    ColourDepth colours = ColourDepth::Sixteen;
    // Erased cells take the current background; without it they take the terminal's default
    // colours, so blanks in colour must be painted.
    bool back_colour_erase = true;
    bool erase_characters = true;     // ECH, CSI n X
    bool scroll_region = true;        // DECSTBM, CSI t;b r
    bool scroll_up = true;            // SU, CSI n S; else line feeds at the foot of the region
    bool insert_delete_lines = true;  // IL and DL, CSI n L and CSI n M
    bool move_to_column = true;       // CHA, CSI n G
    // A character written after the last column goes on at the start of the next row, and
    // until then the cursor waits at the last column (automatic margins that wrap late).
    bool late_wrap = true;
    bool cursor_visibility = true;  // DECTCEM, CSI ?25 l/h
    bool cursor_shape = true;       // DECSCUSR, CSI n SP q
    // What gives the cursor back the shape the terminal's user had, sent at every ending that
    // follows a shape of ours. Empty: DECSCUSR 0, the shape the user chose in most terminals
    // (xterm and urxvt take 0 as a blinking block, and get the steady one they start with).
    std::string cursor_shape_reset;
    // Keypad-transmit mode: on while the program runs, so that the terminal sends the key
    // strings its description names; off at every ending.
    std::string keypad_on;
    std::string keypad_off;

    bool operator==(const ScreenAbilities&) const = default;
};

// Keys a terminal description can name, in the decoder's terms.
// clang-format off
enum class NamedKey : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PageUp, Left, Centre, Right, End, Down, PageDown, Insert, Delete,
    BackTab, KeypadEnter,
};
// clang-format on

// Modifier bits as in xterm's modifier parameter less one.
inline constexpr std::uint8_t shift_modifier = 1;
inline constexpr std::uint8_t alt_modifier = 2;
inline constexpr std::uint8_t ctrl_modifier = 4;

// The bytes a terminal sends for one key.
struct KeyString {
    std::string bytes;
    NamedKey key = NamedKey::F1;
    std::uint8_t modifiers = 0;

    bool operator==(const KeyString&) const = default;
};

struct TerminalAbilities {
    ScreenAbilities screen;
    // The description's key strings, read beside the decoder's own table and before it.
    std::vector<KeyString> keys;

    // An xterm-compatible terminal with sixteen colours, or 24-bit ones: what is assumed where
    // no description is known, and what the browser's terminal is.
    static TerminalAbilities xterm_family(bool truecolor) {
        TerminalAbilities a;
        a.screen.colours = truecolor ? ColourDepth::Direct : ColourDepth::Sixteen;
        return a;
    }
};

}  // namespace qav
