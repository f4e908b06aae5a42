#include "core/keys/key_record.h"

#include <algorithm>
#include <string_view>

#include "core/keys/scan_codes.h"
#include "core/screen/cp437.h"

namespace qav {

namespace {

// Make codes of the key positions this table names.
enum : std::uint16_t {
    pos_escape = 1,
    pos_1 = 2,
    pos_2 = 3,
    pos_6 = 7,
    pos_minus = 12,
    pos_equals = 13,
    pos_backspace = 14,
    pos_tab = 15,
    pos_q = 16,
    pos_p = 25,
    pos_left_bracket = 26,
    pos_right_bracket = 27,
    pos_enter = 28,  // keypad Enter when enhanced
    pos_ctrl = 29,
    pos_a = 30,
    pos_l = 38,
    pos_grave = 41,
    pos_left_shift = 42,
    pos_backslash = 43,
    pos_z = 44,
    pos_m = 50,
    pos_slash = 53,  // keypad / when enhanced
    pos_right_shift = 54,
    pos_keypad_star = 55,  // Print Screen when enhanced
    pos_alt = 56,
    pos_space = 57,
    pos_caps_lock = 58,
    pos_f1 = 59,
    pos_f10 = 68,
    pos_num_lock = 69,
    pos_scroll_lock = 70,  // Break when enhanced
    pos_keypad_7 = 71,     // Home
    pos_keypad_minus = 74,
    pos_keypad_plus = 78,
    pos_keypad_point = 83,  // Del
    pos_f11 = 87,
    pos_f12 = 88,
    pos_left_windows = 91,  // 91 to 93 when enhanced: the Windows keys and Menu
    pos_menu = 93,
};

// Ctrl with the keys of the numeric pad and the cursor block, from Home (71) to Del (83);
// 0 where the pad's - and + sit, which have codes of their own.
constexpr std::uint8_t ctrl_pad[] = {
    scan::ctrl_home, scan::ctrl_up,     scan::ctrl_page_up,   0,
    scan::ctrl_left, scan::ctrl_centre, scan::ctrl_right,     0,
    scan::ctrl_end,  scan::ctrl_down,   scan::ctrl_page_down, scan::ctrl_insert,
    scan::ctrl_del,
};

// Ctrl with a letter key, by its position on a US keyboard, when the layout gives no control
// code for it.
std::optional<Key> ctrl_letter(std::uint16_t position) {
    struct Row {
        std::uint16_t first, last;
        std::string_view letters;
    };
    for (const Row row : {Row{pos_q, pos_p, "QWERTYUIOP"}, Row{pos_a, pos_l, "ASDFGHJKL"},
                          Row{pos_z, pos_m, "ZXCVBNM"}}) {
        if (position >= row.first && position <= row.last) {
            const char letter = row.letters[position - row.first];
            return Key::character(static_cast<std::uint8_t>(letter - 'A' + 1));
        }
    }
    return std::nullopt;
}

std::optional<Key> character_key(char16_t unit) {
    if (unit == 0) return std::nullopt;
    const std::optional<std::uint8_t> code = unicode_to_cp437(unit);
    if (!code) return std::nullopt;
    return Key::character(*code);
}

bool is_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool is_modifier_alone(const KeyRecord& r, bool enhanced) {
    switch (r.virtual_key) {
        case virtual_key::shift:
        case virtual_key::control:
        case virtual_key::menu:
            return true;
        default:
            break;
    }
    switch (r.scan_code) {
        case pos_ctrl:
        case pos_left_shift:
        case pos_right_shift:
        case pos_alt:
        case pos_caps_lock:
        case pos_num_lock:
            return true;
        case pos_scroll_lock:
            return !enhanced;
        default:
            return enhanced && r.scan_code >= pos_left_windows && r.scan_code <= pos_menu;
    }
}

std::optional<Key> function_key(std::uint16_t position, bool shift, bool ctrl, bool alt) {
    if (position >= pos_f1 && position <= pos_f10) {
        const int offset = position - pos_f1;
        const int base = alt     ? scan::alt_f1
                         : ctrl  ? scan::ctrl_f1
                         : shift ? scan::shift_f1
                                 : scan::f1;
        return Key::extended(static_cast<std::uint8_t>(base + offset));
    }
    const int offset = position - pos_f11;
    const int base = alt     ? scan::alt_f11
                     : ctrl  ? scan::ctrl_f11
                     : shift ? scan::shift_f11
                             : scan::f11;
    return Key::extended(static_cast<std::uint8_t>(base + offset));
}

// Home to Del, on the numeric pad or (enhanced) on the cursor block.
std::optional<Key> pad_key(const KeyRecord& r, bool enhanced, bool ctrl, bool alt) {
    const int offset = r.scan_code - pos_keypad_7;
    if (alt) {
        // On the pad, Alt types a character code digit by digit, given when Alt is let go.
        if (!enhanced) return std::nullopt;
        return Key::extended(static_cast<std::uint8_t>(scan::alt_home + offset));
    }
    if (ctrl) return Key::extended(ctrl_pad[offset]);
    // Num Lock on: the pad's digits and its decimal point (which the layout may make a comma).
    if (!enhanced && r.character != 0) return character_key(r.character);
    return Key::extended(static_cast<std::uint8_t>(r.scan_code));
}

std::optional<Key> alt_key(std::uint16_t position) {
    if (position >= pos_1 && position <= pos_equals)
        return Key::extended(static_cast<std::uint8_t>(scan::alt_1 + (position - pos_1)));
    if ((position >= pos_q && position <= pos_right_bracket) ||
        (position >= pos_a && position <= pos_grave) ||
        (position >= pos_backslash && position <= pos_slash)) {
        return Key::extended(static_cast<std::uint8_t>(position));
    }
    if (position == pos_space) return Key::character(' ');
    return std::nullopt;
}

std::optional<Key> ctrl_key(const KeyRecord& r) {
    if ((r.character >= 1 && r.character <= 31) || r.character == 127)
        return Key::character(static_cast<std::uint8_t>(r.character));
    switch (r.scan_code) {
        case pos_2:
            return Key::extended(scan::ctrl_2);
        case pos_6:
            return Key::character(30);
        case pos_minus:
            return Key::character(31);
        case pos_left_bracket:
            return Key::character(27);
        case pos_right_bracket:
            return Key::character(29);
        case pos_backslash:
            return Key::character(28);
        case pos_space:
            return Key::character(' ');
        default:
            break;
    }
    return ctrl_letter(r.scan_code);
}

}  // namespace

std::optional<Key> translate_key_record(const KeyRecord& r) {
    if (!r.key_down) {
        // Alt let go after a code typed on the numeric pad. The PC's keyboard firmware does not
        // pass on 224 and 240 made that way: they mark the keys of the cursor block.
        if (r.virtual_key != virtual_key::menu) return std::nullopt;
        const std::optional<Key> key = character_key(r.character);
        if (key && (key->code() == 224 || key->code() == 240)) return std::nullopt;
        return key;
    }
    if (r.virtual_key == virtual_key::packet || (r.virtual_key == 0 && r.scan_code == 0))
        return character_key(r.character);
    const bool enhanced = (r.control_state & key_state::enhanced) != 0;
    if (r.virtual_key == virtual_key::cancel || (enhanced && r.scan_code == pos_scroll_lock))
        return ctrl_break_key;
    if (is_modifier_alone(r, enhanced)) return std::nullopt;

    const bool alt = (r.control_state & (key_state::left_alt | key_state::right_alt)) != 0;
    const bool ctrl = (r.control_state & (key_state::left_ctrl | key_state::right_ctrl)) != 0;
    const bool shift = (r.control_state & key_state::shift) != 0;
    // AltGr, which the console reports as right Alt with left Ctrl, and Ctrl+Alt type what the
    // layout puts on them.
    if (alt && ctrl && r.character >= 32 && r.character != 127) return character_key(r.character);

    const std::uint16_t p = r.scan_code;
    if ((p >= pos_f1 && p <= pos_f10) || p == pos_f11 || p == pos_f12)
        return function_key(p, shift, ctrl, alt);
    if (p >= pos_keypad_7 && p <= pos_keypad_point && p != pos_keypad_minus &&
        p != pos_keypad_plus) {
        return pad_key(r, enhanced, ctrl, alt);
    }
    if (p == pos_keypad_minus || p == pos_keypad_plus || (p == pos_keypad_star && !enhanced) ||
        (p == pos_slash && enhanced)) {
        if (alt) return Key::extended(p == pos_slash ? 164 : static_cast<std::uint8_t>(p));
        if (ctrl) {
            const std::uint8_t code = p == pos_keypad_minus  ? 142
                                      : p == pos_keypad_plus ? 144
                                      : p == pos_slash       ? 149
                                                             : 150;
            return Key::extended(code);
        }
        if (r.character != 0) return character_key(r.character);
        return Key::character(p == pos_keypad_minus  ? '-'
                              : p == pos_keypad_plus ? '+'
                              : p == pos_slash       ? '/'
                                                     : '*');
    }
    if (p == pos_keypad_star) {  // Print Screen
        if (ctrl) return Key::extended(scan::ctrl_print_screen);
        return std::nullopt;
    }
    switch (p) {
        case pos_tab:
            if (alt) return Key::extended(scan::alt_tab);
            if (ctrl) return Key::extended(scan::ctrl_tab);
            if (shift) return Key::extended(scan::shift_tab);
            return Key::character('\t');
        case pos_enter:
            if (alt) return Key::extended(enhanced ? scan::alt_keypad_enter : scan::alt_enter);
            if (ctrl) return Key::character('\n');
            return Key::character('\r');
        case pos_escape:
            if (alt) return Key::extended(scan::alt_escape);
            return Key::character(27);
        case pos_backspace:
            if (alt) return Key::extended(scan::alt_backspace);
            if (ctrl) return Key::character(127);
            return Key::character(8);
        default:
            break;
    }
    if (alt) return alt_key(p);
    if (ctrl) return ctrl_key(r);
    return character_key(r.character);
}

void KeyRecordDecoder::surrogate(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_surrogate_ = unit;
        return;
    }
    const char16_t high = high_surrogate_;
    high_surrogate_ = 0;
    if (high == 0) return;  // a low half without its high one
    const char32_t code_point = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00);
    if (const std::optional<std::uint8_t> code = unicode_to_cp437(code_point))
        keys_.push_back(Key::character(*code));
}

void KeyRecordDecoder::feed(const KeyRecord& record) {
    const bool gives_character =
        record.key_down || (record.virtual_key == virtual_key::menu && record.character != 0);
    if (!gives_character) return;
    const int count = std::max<int>(record.repeat_count, 1);
    if (is_surrogate(record.character)) {
        for (int i = 0; i < count; ++i) surrogate(record.character);
        return;
    }
    high_surrogate_ = 0;
    const std::optional<Key> key = translate_key_record(record);
    if (!key) return;
    for (int i = 0; i < count; ++i) keys_.push_back(*key);
}

std::optional<Key> KeyRecordDecoder::next_key() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace qav
