#include "core/terminal/key_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/keys/scan_codes.h"
#include "core/screen/cp437.h"
#include "core/toolchain/key_path.h"

namespace qav {

namespace {

constexpr std::uint8_t shift = shift_modifier;
constexpr std::uint8_t alt = alt_modifier;
constexpr std::uint8_t ctrl = ctrl_modifier;

// The PC keyboard gives Alt priority over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 is Ctrl+F1,
// Alt+Ctrl+Up is Alt+Up. Shift with a cursor key is the plain key.
std::optional<Key> pc_key(NamedKey key, std::uint8_t modifiers) {
    const bool with_alt = (modifiers & alt) != 0;
    const bool with_ctrl = (modifiers & ctrl) != 0;
    const bool with_shift = (modifiers & shift) != 0;
    const auto index = static_cast<int>(key);
    if (key <= NamedKey::F10) {
        const int base = with_alt     ? scan::alt_f1
                         : with_ctrl  ? scan::ctrl_f1
                         : with_shift ? scan::shift_f1
                                      : scan::f1;
        return Key::extended(static_cast<std::uint8_t>(base + index));
    }
    if (key <= NamedKey::F12) {
        const int base = with_alt     ? scan::alt_f11
                         : with_ctrl  ? scan::ctrl_f11
                         : with_shift ? scan::shift_f11
                                      : scan::f11;
        return Key::extended(
            static_cast<std::uint8_t>(base + index - static_cast<int>(NamedKey::F11)));
    }
    if (key == NamedKey::BackTab)
        return Key::extended(with_alt    ? scan::alt_tab
                             : with_ctrl ? scan::ctrl_tab
                                         : scan::shift_tab);
    if (key == NamedKey::KeypadEnter) {
        if (with_alt) return Key::extended(scan::alt_keypad_enter);
        return Key::character(with_ctrl ? 10 : 13);
    }
    struct Scans {
        std::uint8_t plain, ctrl, alt;  // 0: the PC has no such key
    };
    using namespace scan;
    static constexpr std::array<Scans, 11> cursor_scans = {{
        {home, ctrl_home, alt_home},
        {up, ctrl_up, alt_up},
        {page_up, ctrl_page_up, alt_page_up},
        {left, ctrl_left, alt_left},
        {centre, ctrl_centre, 0},  // Alt with keypad 5 types a character code instead
        {right, ctrl_right, alt_right},
        {end, ctrl_end, alt_end},
        {down, ctrl_down, alt_down},
        {page_down, ctrl_page_down, alt_page_down},
        {insert, ctrl_insert, alt_insert},
        {del, ctrl_del, alt_del},
    }};
    const Scans& s = cursor_scans[index - static_cast<int>(NamedKey::Home)];
    const std::uint8_t code = with_alt ? s.alt : with_ctrl ? s.ctrl : s.plain;
    if (code == 0) return std::nullopt;
    return Key::extended(code);
}

// Scan codes of Alt with the key that types a byte below 128, by key position on the US
// layout (Alt ignores Shift, so "ESC A" and "ESC !" are Alt+A and Alt+1); 0 where the PC
// has no Alt code. Alt with a Ctrl letter is Alt with the letter.
constexpr std::array<std::uint8_t, 128> alt_scans = [] {
    std::array<std::uint8_t, 128> t{};
    auto row = [&t](std::string_view keys, std::uint8_t first) {
        for (char c : keys) t[static_cast<unsigned char>(c)] = first++;
    };
    row("qwertyuiop", scan::alt_q);
    row("QWERTYUIOP", scan::alt_q);
    row("asdfghjkl", scan::alt_a);
    row("ASDFGHJKL", scan::alt_a);
    row("zxcvbnm", scan::alt_z);
    row("ZXCVBNM", scan::alt_z);
    row("1234567890-=", scan::alt_1);
    row("!@#$%^&*()_+", scan::alt_1);
    row("[]", scan::alt_left_bracket);
    row("{}", scan::alt_left_bracket);
    row(";'`", scan::alt_semicolon);
    row(":\"~", scan::alt_semicolon);
    row("\\", scan::alt_backslash);
    row("|", scan::alt_backslash);
    row(",./", scan::alt_comma);
    row("<>?", scan::alt_comma);
    for (int c = 1; c <= 26; ++c) t[c] = t['a' + c - 1];
    t[8] = scan::alt_backspace;
    t[127] = scan::alt_backspace;
    t[9] = scan::alt_tab;
    t[10] = scan::alt_enter;
    t[13] = scan::alt_enter;
    return t;
}();

// A key named by a sequence's final byte, with the modifiers the final byte itself carries.
struct FinalKey {
    unsigned char final_byte;
    NamedKey key;
    std::uint8_t modifiers;
};

// xterm's cursor, editing and PF keys (CSI or SS3 with no parameter or a modifier), keypad 5
// of the linux console and PuTTY (CSI G), rxvt's Shift with the arrows in lower case.
constexpr FinalKey csi_finals[] = {
    {'A', NamedKey::Up, 0},        {'B', NamedKey::Down, 0},     {'C', NamedKey::Right, 0},
    {'D', NamedKey::Left, 0},      {'E', NamedKey::Centre, 0},   {'F', NamedKey::End, 0},
    {'G', NamedKey::Centre, 0},    {'H', NamedKey::Home, 0},     {'P', NamedKey::F1, 0},
    {'Q', NamedKey::F2, 0},        {'R', NamedKey::F3, 0},       {'S', NamedKey::F4, 0},
    {'Z', NamedKey::BackTab, 0},   {'a', NamedKey::Up, shift},   {'b', NamedKey::Down, shift},
    {'c', NamedKey::Right, shift}, {'d', NamedKey::Left, shift},
};

// The same keys in application cursor mode, keypad Enter, and rxvt's Ctrl with the arrows.
constexpr FinalKey ss3_finals[] = {
    {'A', NamedKey::Up, 0},      {'B', NamedKey::Down, 0},    {'C', NamedKey::Right, 0},
    {'D', NamedKey::Left, 0},    {'E', NamedKey::Centre, 0},  {'F', NamedKey::End, 0},
    {'H', NamedKey::Home, 0},    {'P', NamedKey::F1, 0},      {'Q', NamedKey::F2, 0},
    {'R', NamedKey::F3, 0},      {'S', NamedKey::F4, 0},      {'M', NamedKey::KeypadEnter, 0},
    {'a', NamedKey::Up, ctrl},   {'b', NamedKey::Down, ctrl}, {'c', NamedKey::Right, ctrl},
    {'d', NamedKey::Left, ctrl},
};

// The VT220's numbered keys, "CSI code ~", with the final bytes by which rxvt adds Shift, Ctrl
// or both.
struct NumberedFinal {
    unsigned char final_byte;
    std::uint8_t modifiers;
};
constexpr NumberedFinal numbered_finals[] = {
    {'~', 0}, {'$', shift}, {'^', ctrl}, {'@', shift | ctrl}};
// clang-format off
constexpr std::pair<int, NamedKey> numbered_keys[] = {
    {1, NamedKey::Home},  // VT220 Find
    {2, NamedKey::Insert},
    {3, NamedKey::Delete},
    {4, NamedKey::End},  // VT220 Select
    {5, NamedKey::PageUp},
    {6, NamedKey::PageDown},
    {7, NamedKey::Home},  // rxvt
    {8, NamedKey::End},  // rxvt
    {11, NamedKey::F1}, {12, NamedKey::F2}, {13, NamedKey::F3}, {14, NamedKey::F4},
    {15, NamedKey::F5},
    {17, NamedKey::F6}, {18, NamedKey::F7}, {19, NamedKey::F8}, {20, NamedKey::F9},
    {21, NamedKey::F10},
    {23, NamedKey::F11}, {24, NamedKey::F12},
};
// clang-format on

// The linux console's function keys, ESC [ [ A to E.
constexpr FinalKey linux_finals[] = {
    {'A', NamedKey::F1, 0}, {'B', NamedKey::F2, 0}, {'C', NamedKey::F3, 0},
    {'D', NamedKey::F4, 0}, {'E', NamedKey::F5, 0},
};

// The characters of the numeric keypad in application mode (SS3 j to y, SS3 X).
constexpr std::string_view keypad_j_to_y = "*+,-./0123456789";

template <typename Entry, std::size_t N>
const Entry* find_final(const Entry (&table)[N], unsigned char final_byte) {
    for (const Entry& k : table) {
        if (k.final_byte == final_byte) return &k;
    }
    return nullptr;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Meta is taken for Alt,
// as terminals that send it mean the same key. Lock-key bits above are ignored.
std::uint8_t modifier_parameter(int value) {
    if (value < 2) return 0;
    const int bits = value - 1;
    return static_cast<std::uint8_t>((bits & (shift | alt | ctrl)) | ((bits & 8) != 0 ? alt : 0));
}

// The modifiers of a key named by its final byte: none, "1;m", or the older bare "m".
std::optional<std::uint8_t> final_key_modifiers(const ParameterFields& p) {
    if (p.count == 0) return std::uint8_t{0};
    if (p.count == 1) return modifier_parameter(p.values[0]);
    if (p.count == 2 && p.values[0] <= 1) return modifier_parameter(p.values[1]);
    return std::nullopt;
}

// "code~" or "code;m~".
std::optional<Key> numbered_key(const ParameterFields& p, std::uint8_t modifiers) {
    if (p.count < 1 || p.count > 2 || p.values[0] < 0) return std::nullopt;
    for (const auto& [code, key] : numbered_keys) {
        if (code == p.values[0])
            return pc_key(key, modifiers | modifier_parameter(p.count == 2 ? p.values[1] : 1));
    }
    return std::nullopt;
}

std::optional<Key> csi_key(const ParameterFields& p, unsigned char final_byte,
                           std::uint8_t modifiers) {
    if (const NumberedFinal* n = find_final(numbered_finals, final_byte))
        return numbered_key(p, n->modifiers | modifiers);
    const FinalKey* k = find_final(csi_finals, final_byte);
    const auto m = final_key_modifiers(p);
    if (k == nullptr || !m) return std::nullopt;
    return pc_key(k->key, k->modifiers | *m | modifiers);
}

std::optional<Key> ss3_key(const ParameterFields& p, unsigned char final_byte,
                           std::uint8_t modifiers) {
    const auto m = final_key_modifiers(p);
    if (!m) return std::nullopt;
    const std::uint8_t all = *m | modifiers;
    if (const FinalKey* k = find_final(ss3_finals, final_byte))
        return pc_key(k->key, k->modifiers | all);
    // Ctrl and Alt with the keypad's characters have PC codes no terminal reports reliably;
    // only the plain character is taken.
    if ((all & (ctrl | alt)) != 0) return std::nullopt;
    if (final_byte >= 'j' && final_byte <= 'y')
        return Key::character(static_cast<std::uint8_t>(keypad_j_to_y[final_byte - 'j']));
    if (final_byte == 'X') return Key::character('=');
    return std::nullopt;
}

std::optional<Key> alt_with_byte(unsigned char byte) {
    // Alt+Space is the only Alt key of the PC with a character code: the blank.
    if (byte == ' ') return Key::character(' ');
    if (byte < alt_scans.size() && alt_scans[byte] != 0) return Key::extended(alt_scans[byte]);
    return std::nullopt;
}

}  // namespace

KeyTable::KeyTable(std::vector<KeyString> described) : described_(std::move(described)) {
    std::sort(described_.begin(), described_.end(),
              [](const KeyString& a, const KeyString& b) { return a.bytes < b.bytes; });
}

const KeyString* KeyTable::described(std::string_view bytes) const {
    const auto found = std::lower_bound(
        described_.begin(), described_.end(), bytes,
        [](const KeyString& k, std::string_view b) { return std::string_view(k.bytes) < b; });
    if (found == described_.end() || found->bytes != bytes) return nullptr;
    return &*found;
}

QAV_KEY_PATH std::optional<Key> KeyTable::key(const KeySequence& s) const {
    using Kind = KeySequence::Kind;
    switch (s.kind) {
        case Kind::Byte:
            // A terminal may send a control for a key of its own: alacritty's keypad Enter is
            // a line feed.
            if (s.final_byte < 0x20) {
                if (const KeyString* k = described(s.bytes)) return pc_key(k->key, k->modifiers);
            }
            // Every byte below 128 is a key of its own, but NUL is Ctrl+2 and DEL Backspace.
            if (s.final_byte == 0) return Key::extended(scan::ctrl_2);
            if (s.final_byte == 0x7F) return Key::character(8);
            return Key::character(s.final_byte);
        case Kind::Escape:
            return s.alt ? Key::extended(scan::alt_escape) : Key::character(0x1B);
        case Kind::Character: {
            // The PC has no Alt key for a character outside ASCII.
            if (s.alt) return std::nullopt;
            const auto code = unicode_to_cp437(s.character);
            if (!code || *code == 0) return std::nullopt;
            return Key::character(*code);
        }
        default:
            return sequence_key(s);
    }
}

std::optional<Key> KeyTable::sequence_key(const KeySequence& s) const {
    using Kind = KeySequence::Kind;
    const std::uint8_t with_alt = s.alt ? alt : 0;
    if (const KeyString* k = described(s.bytes)) return pc_key(k->key, k->modifiers | with_alt);
    if (s.kind == Kind::EscapeByte) return alt_with_byte(s.final_byte);
    if (s.kind == Kind::LinuxFunction) {
        const FinalKey* k = find_final(linux_finals, s.final_byte);
        if (k == nullptr) return std::nullopt;
        return pc_key(k->key, with_alt);
    }
    const auto fields = decimal_fields(s.parameters);
    if (!fields) return std::nullopt;
    if (s.kind == Kind::Csi) return csi_key(*fields, s.final_byte, with_alt);
    return ss3_key(*fields, s.final_byte, with_alt);
}

}  // namespace qav
