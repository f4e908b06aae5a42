#include "host/terminal_description.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/terminal/control_sequences.h"

// Last: the description's capability names are macros there.
#include <term.h>

namespace qav {

namespace {

// A string capability without its padding ("$<5>"); empty where the description lacks it.
std::string string_capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool flag(const char* name) {
    return tigetflag(name) > 0;
}

// -1 where the description lacks it or it is no number.
int number(const char* name) {
    const int n = tigetnum(name);
    return n >= 0 ? n : -1;
}

struct KeyCapability {
    const char* name;
    NamedKey key;
    std::uint8_t modifiers;
};

// The keys the description names that the PC keyboard has. The numbered function keys past
// F12 are left out: terminals number them differently (xterm's F13 is Shift+F1, the linux
// console's is Shift+F3).
constexpr KeyCapability key_capabilities[] = {
    {"kf1", NamedKey::F1, 0},
    {"kf2", NamedKey::F2, 0},
    {"kf3", NamedKey::F3, 0},
    {"kf4", NamedKey::F4, 0},
    {"kf5", NamedKey::F5, 0},
    {"kf6", NamedKey::F6, 0},
    {"kf7", NamedKey::F7, 0},
    {"kf8", NamedKey::F8, 0},
    {"kf9", NamedKey::F9, 0},
    {"kf10", NamedKey::F10, 0},
    {"kf11", NamedKey::F11, 0},
    {"kf12", NamedKey::F12, 0},
    {"khome", NamedKey::Home, 0},
    {"kcuu1", NamedKey::Up, 0},
    {"kpp", NamedKey::PageUp, 0},
    {"kcub1", NamedKey::Left, 0},
    {"kb2", NamedKey::Centre, 0},
    {"kcuf1", NamedKey::Right, 0},
    {"kend", NamedKey::End, 0},
    {"kcud1", NamedKey::Down, 0},
    {"knp", NamedKey::PageDown, 0},
    {"kich1", NamedKey::Insert, 0},
    {"kdch1", NamedKey::Delete, 0},
    {"kcbt", NamedKey::BackTab, 0},
    {"kent", NamedKey::KeypadEnter, 0},
    {"kHOM", NamedKey::Home, shift_modifier},
    {"kUP", NamedKey::Up, shift_modifier},
    {"kPRV", NamedKey::PageUp, shift_modifier},
    {"kLFT", NamedKey::Left, shift_modifier},
    {"kRIT", NamedKey::Right, shift_modifier},
    {"kEND", NamedKey::End, shift_modifier},
    {"kDN", NamedKey::Down, shift_modifier},
    {"kNXT", NamedKey::PageDown, shift_modifier},
    {"kIC", NamedKey::Insert, shift_modifier},
    {"kDC", NamedKey::Delete, shift_modifier},
    {"kHOM3", NamedKey::Home, alt_modifier},
    {"kUP3", NamedKey::Up, alt_modifier},
    {"kPRV3", NamedKey::PageUp, alt_modifier},
    {"kLFT3", NamedKey::Left, alt_modifier},
    {"kRIT3", NamedKey::Right, alt_modifier},
    {"kEND3", NamedKey::End, alt_modifier},
    {"kDN3", NamedKey::Down, alt_modifier},
    {"kNXT3", NamedKey::PageDown, alt_modifier},
    {"kIC3", NamedKey::Insert, alt_modifier},
    {"kDC3", NamedKey::Delete, alt_modifier},
    {"kHOM5", NamedKey::Home, ctrl_modifier},
    {"kUP5", NamedKey::Up, ctrl_modifier},
    {"kPRV5", NamedKey::PageUp, ctrl_modifier},
    {"kLFT5", NamedKey::Left, ctrl_modifier},
    {"kRIT5", NamedKey::Right, ctrl_modifier},
    {"kEND5", NamedKey::End, ctrl_modifier},
    {"kDN5", NamedKey::Down, ctrl_modifier},
    {"kNXT5", NamedKey::PageDown, ctrl_modifier},
    {"kIC5", NamedKey::Insert, ctrl_modifier},
    {"kDC5", NamedKey::Delete, ctrl_modifier},
};

// What st sends outside keypad-transmit mode, which its description does not name: keys
// typed before the first frame switches the mode on, or after another program switched it
// off. Its bare CSI P is Del there, never F1.
const KeyString st_cursor_mode_keys[] = {
    {"\x1b[P", NamedKey::Delete, 0},
    {"\x1b[2K", NamedKey::Delete, shift_modifier},
    {"\x1b[M", NamedKey::Delete, ctrl_modifier},
    {"\x1b[4h", NamedKey::Insert, 0},
    {"\x1b[4l", NamedKey::Insert, shift_modifier},
    {"\x1b[L", NamedKey::Insert, ctrl_modifier},
    {"\x1b[2J", NamedKey::Home, shift_modifier},
    {"\x1b[K", NamedKey::End, shift_modifier},
    {"\x1b[J", NamedKey::End, ctrl_modifier},
};

// The numeric keypad in application mode (SS3 j to y, SS3 X): the decoder types its digits
// and signs, as keypad-transmit mode is on. Descriptions that call some of them function
// keys (a VT100's PF keys stop at F4; its "F5" is keypad 4) lose nothing but those names.
bool keypad_character(std::string_view bytes) {
    if (bytes.size() != 3 || bytes.substr(0, 2) != "\x1bO") return false;
    const char c = bytes[2];
    return (c >= 'j' && c <= 'y') || c == 'X';
}

// A name and its variants: "screen", "screen-256color", "screen.xterm-256color".
bool named(std::string_view term, std::string_view family) {
    if (!term.starts_with(family)) return false;
    return term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '.';
}

constexpr int direct_colours = 0x1000000;  // "colors" of a 24-bit description

ColourDepth colour_depth(int colours, bool rgb, bool truecolor_claimed, std::string_view term) {
    if (rgb || colours >= direct_colours) return ColourDepth::Direct;
    // COLORTERM comes from the terminal the user started, and passes into terminals run
    // inside it: GNU screen drops 24-bit colours whatever COLORTERM says, so only its own
    // description can promise them.
    if (truecolor_claimed && colours >= 256 && !named(term, "screen")) return ColourDepth::Direct;
    if (colours >= 256) return ColourDepth::Palette256;
    if (colours >= 16) return ColourDepth::Sixteen;
    if (colours >= 8) return ColourDepth::Eight;
    return ColourDepth::Monochrome;
}

// alacritty (0.11) sends a line feed for keypad Enter even in keypad-transmit mode; Ctrl+J
// sends the same byte, so there a line feed can only be taken for Enter.
const KeyString alacritty_keys[] = {
    {"\n", NamedKey::KeypadEnter, 0},
};

// What a terminal takes that its description lacks, recognised from TERM and, for terminals
// that go by xterm's name, from a variable they set for their programs. A multiplexer (GNU
// screen, tmux) passes those variables on from the terminal outside it but has its own TERM,
// so they count only beside an xterm-family TERM.
struct KnownTerminal {
    const char* family;                                    // TERM names it or a variant of it
    const char* TerminalEnvironment::*variable = nullptr;  // and, where given, this is set,
    int at_least = 0;                                      // where non-zero to this or more
    bool cursor_shape = false;                             // DECSCUSR, CSI n SP q
    // What gives the cursor its user's shape back, in place of the description's Se.
    std::string_view cursor_shape_reset = {};
    int colours = 0;                       // as a description's "colors"
    std::span<const KeyString> keys = {};  // key strings it sends
};

// DECSCUSR 0, for the terminals that take it as the shape their user chose.
constexpr std::string_view users_own_shape = sequence::default_cursor_shape;

const KnownTerminal known_terminals[] = {
    // kitty takes DECSCUSR, which xterm-kitty lacks as Ss, 0 as its configured shape, and has
    // 24-bit colour.
    {.family = "xterm-kitty",
     .cursor_shape = true,
     .cursor_shape_reset = users_own_shape,
     .colours = direct_colours},
    // kitty under an xterm TERM that a user chose is kitty all the same, whose Se of 2 would
    // override the shape its user configured.
    {.family = "xterm",
     .variable = &TerminalEnvironment::kitty_window_id,
     .cursor_shape = true,
     .cursor_shape_reset = users_own_shape,
     .colours = direct_colours},
    // urxvt has taken DECSCUSR since 9.21; rxvt-unicode and rxvt-unicode-256color lack Ss. It
    // takes 0 as a blinking block and has no reset to its resources: 2 is the steady block
    // that it starts with (cursorBlink and cursorUnderline off), as measured in urxvt 9.30.
    {.family = "rxvt-unicode", .cursor_shape = true, .cursor_shape_reset = "\x1b[2 q"},
    // tmux takes 0 as "no shape set" and gives the terminal outside it that one's own reset;
    // its description's Se of 2 would make the outer cursor a steady block.
    {.family = "tmux", .cursor_shape_reset = users_own_shape},
    // VTE takes 0 as the shape in its user's preferences; vte-256color's Se is a blinking
    // block, and its terminals mostly go by TERM=xterm-256color, whose Se is a steady one.
    {.family = "vte", .cursor_shape_reset = users_own_shape},
    {.family = "xterm",
     .variable = &TerminalEnvironment::vte_version,
     .cursor_shape_reset = users_own_shape},
    // alacritty's keypad Enter is a line feed.
    {.family = "alacritty", .keys = alacritty_keys},
    // st's keys outside keypad-transmit mode, which its description leaves out.
    {.family = "st", .keys = st_cursor_mode_keys},
    // xterm has 256 colours, where TERM=xterm, its default, describes 8; XTERM_VERSION tells
    // xterm itself from the terminals that borrow its name.
    {.family = "xterm", .variable = &TerminalEnvironment::xterm_version, .colours = 256},
    // VTE has had 24-bit colour since 0.36; its terminals go by TERM=xterm-256color.
    {.family = "xterm",
     .variable = &TerminalEnvironment::vte_version,
     .at_least = 3600,
     .colours = direct_colours},
};

bool recognised(const KnownTerminal& known, const TerminalEnvironment& environment) {
    if (environment.term == nullptr || !named(environment.term, known.family)) return false;
    if (known.variable == nullptr) return true;
    const char* value = environment.*known.variable;
    if (value == nullptr || *value == '\0') return false;
    return known.at_least == 0 || std::strtol(value, nullptr, 10) >= known.at_least;
}

// All that the known terminals add to this one's description.
struct Additions {
    bool cursor_shape = false;
    std::string_view cursor_shape_reset;
    int colours = 0;
    std::vector<KeyString> keys;
};

Additions additions(const TerminalEnvironment& environment) {
    Additions a;
    for (const KnownTerminal& known : known_terminals) {
        if (!recognised(known, environment)) continue;
        a.cursor_shape = a.cursor_shape || known.cursor_shape;
        if (!known.cursor_shape_reset.empty()) a.cursor_shape_reset = known.cursor_shape_reset;
        a.colours = std::max(a.colours, known.colours);
        a.keys.insert(a.keys.end(), known.keys.begin(), known.keys.end());
    }
    return a;
}

// A DECSCUSR, CSI n SP q, with its parameter: the only reset that is sent as it stands.
bool cursor_style(std::string_view bytes) {
    if (!bytes.starts_with("\x1b[") || !bytes.ends_with(" q") || bytes.size() < 5) return false;
    const std::string_view parameter = bytes.substr(2, bytes.size() - 4);
    return std::all_of(parameter.begin(), parameter.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The cursor's reset: a known terminal's own, else the description's Se where it is a
// DECSCUSR (xterm's is 2, the steady block it starts with, where 0 would make it blink), else
// empty for DECSCUSR 0.
std::string cursor_shape_reset(const std::string& description_reset, const Additions& added) {
    if (!added.cursor_shape_reset.empty()) return std::string(added.cursor_shape_reset);
    return cursor_style(description_reset) ? description_reset : std::string();
}

TerminalAbilities from_description(std::string_view term, bool truecolor_claimed,
                                   const Additions& added) {
    TerminalAbilities a;
    ScreenAbilities& s = a.screen;
    const bool rgb =
        flag("RGB") || number("RGB") > 0 || !string_capability("RGB").empty() || flag("Tc");
    s.colours =
        colour_depth(std::max(number("colors"), added.colours), rgb, truecolor_claimed, term);
    s.back_colour_erase = flag("bce");
    s.erase_characters = string_capability("ech") == "\x1b[%p1%dX";
    s.scroll_up = string_capability("indn") == "\x1b[%p1%dS";
    s.insert_delete_lines =
        string_capability("il") == "\x1b[%p1%dL" && string_capability("dl") == "\x1b[%p1%dM";
    s.move_to_column = string_capability("hpa") == "\x1b[%i%p1%dG";
    s.late_wrap = flag("am") && flag("xenl");
    s.scroll_region = string_capability("csr") == "\x1b[%i%p1%d;%p2%dr" &&
                      (s.scroll_up || string_capability("ind") == "\n");
    s.cursor_visibility = string_capability("civis").starts_with("\x1b[?25l") &&
                          string_capability("cnorm").find("\x1b[?25h") != std::string::npos;
    s.cursor_shape = string_capability("Ss") == "\x1b[%p1%d q" || added.cursor_shape;
    s.cursor_shape_reset = cursor_shape_reset(string_capability("Se"), added);
    s.keypad_on = string_capability("smkx");
    s.keypad_off = string_capability("rmkx");
    for (const KeyCapability& k : key_capabilities) {
        std::string bytes = string_capability(k.name);
        if (bytes.size() < 2 || bytes[0] != '\x1b' || keypad_character(bytes)) continue;
        a.keys.push_back({std::move(bytes), k.key, k.modifiers});
    }
    return a;
}

// What is assumed of a terminal without a description it can be drawn by.
TerminalAbilities fallback(std::string_view term, bool truecolor_claimed, const Additions& added) {
    TerminalAbilities a = TerminalAbilities::xterm_family(truecolor_claimed);
    a.screen.cursor_shape_reset = cursor_shape_reset({}, added);
    if (added.colours > 0)
        a.screen.colours =
            std::max(a.screen.colours, colour_depth(added.colours, false, truecolor_claimed, term));
    return a;
}

}  // namespace

TerminalEnvironment TerminalEnvironment::of_process() {
    TerminalEnvironment e;
    e.term = std::getenv("TERM");
    e.colorterm = std::getenv("COLORTERM");
    e.xterm_version = std::getenv("XTERM_VERSION");
    e.vte_version = std::getenv("VTE_VERSION");
    e.kitty_window_id = std::getenv("KITTY_WINDOW_ID");
    return e;
}

TerminalAbilities read_terminal_abilities(const TerminalEnvironment& environment) {
    const char* const colorterm = environment.colorterm;
    const bool truecolor_claimed =
        colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    const std::string_view term = environment.term != nullptr ? environment.term : "";
    const Additions added = additions(environment);
    TerminalAbilities abilities = fallback(term, truecolor_claimed, added);
    if (!term.empty()) {
        TERMINAL* const previous = cur_term;
        int error = 0;
        // No descriptor: only the description is wanted, not the terminal's size or settings.
        if (setupterm(environment.term, -1, &error) == 0) {  // OK is curses.h's, not term.h's
            TERMINAL* const description = cur_term;
            // The frame writer's moves are ANSI's; a terminal that moves its cursor otherwise
            // is none of the terminals it knows how to draw on.
            if (string_capability("cup") == "\x1b[%i%p1%d;%p2%dH")
                abilities = from_description(term, truecolor_claimed, added);
            set_curterm(previous);
            del_curterm(description);
        } else {
            set_curterm(previous);
        }
    }
    abilities.keys.insert(abilities.keys.end(), added.keys.begin(), added.keys.end());
    return abilities;
}

}  // namespace qav
