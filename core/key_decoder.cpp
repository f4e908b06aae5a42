#include "core/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/cp437.h"
#include "core/scan_codes.h"

namespace qav {

namespace {

constexpr unsigned char esc = 0x1B;

struct Mods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Decodes the xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta). Meta is taken
// for Alt, as terminals that send it mean the same key. Lock-key bits above are ignored.
Mods modifier_param(int value) {
    Mods m;
    if (value < 2) return m;
    const int bits = value - 1;
    m.shift = (bits & 1) != 0;
    m.alt = (bits & 2) != 0 || (bits & 8) != 0;
    m.ctrl = (bits & 4) != 0;
    return m;
}

// clang-format off
enum class KeyName : std::uint8_t {
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    home, up, page_up, left, centre, right, end, down, page_down, insert, del,
    back_tab, keypad_enter,
};
// clang-format on

// The description's names for the keys, in the same order.
KeyName key_name(NamedKey key) {
    static_assert(static_cast<int>(NamedKey::F1) == static_cast<int>(KeyName::f1));
    static_assert(static_cast<int>(NamedKey::Home) == static_cast<int>(KeyName::home));
    static_assert(static_cast<int>(NamedKey::Delete) == static_cast<int>(KeyName::del));
    static_assert(static_cast<int>(NamedKey::KeypadEnter) ==
                  static_cast<int>(KeyName::keypad_enter));
    return static_cast<KeyName>(static_cast<int>(key));
}

// The PC keyboard gives Alt priority over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 is Ctrl+F1,
// Alt+Ctrl+Up is Alt+Up. Shift with a cursor key is the plain key.
std::optional<Key> pc_key(KeyName key, Mods m) {
    const auto index = static_cast<int>(key);
    if (key <= KeyName::f10) {
        const int base = m.alt     ? scan::alt_f1
                         : m.ctrl  ? scan::ctrl_f1
                         : m.shift ? scan::shift_f1
                                   : scan::f1;
        return Key::extended(static_cast<std::uint8_t>(base + index));
    }
    if (key <= KeyName::f12) {
        const int base = m.alt     ? scan::alt_f11
                         : m.ctrl  ? scan::ctrl_f11
                         : m.shift ? scan::shift_f11
                                   : scan::f11;
        return Key::extended(
            static_cast<std::uint8_t>(base + index - static_cast<int>(KeyName::f11)));
    }
    if (key == KeyName::back_tab)
        return Key::extended(m.alt ? scan::alt_tab : m.ctrl ? scan::ctrl_tab : scan::shift_tab);
    if (key == KeyName::keypad_enter) {
        if (m.alt) return Key::extended(scan::alt_keypad_enter);
        return Key::character(m.ctrl ? 10 : 13);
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
    const Scans& s = cursor_scans[index - static_cast<int>(KeyName::home)];
    const std::uint8_t code = m.alt ? s.alt : m.ctrl ? s.ctrl : s.plain;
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

struct Params {
    std::array<int, 4> values{};  // -1 for an empty (default) field
    int count = 0;
};

// Reads a parameter string of decimal fields separated by ";". Anything else (private
// markers, sub-parameters, intermediates) belongs to sequences that are no key.
std::optional<Params> parse_params(std::string_view text) {
    Params p;
    if (text.empty()) return p;
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value < 0 ? 0 : value;
            if (value < 10000) value = value * 10 + (c - '0');
        } else if (c == ';') {
            if (p.count == static_cast<int>(p.values.size())) return std::nullopt;
            p.values[p.count++] = value;
            value = -1;
        } else {
            return std::nullopt;
        }
    }
    if (p.count == static_cast<int>(p.values.size())) return std::nullopt;
    p.values[p.count++] = value;
    return p;
}

bool digits_only(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The modifier of a key named by its final byte: none, "1;m", or the older bare "m".
std::optional<Mods> letter_mods(const Params& p) {
    if (p.count == 0) return Mods{};
    if (p.count == 1) return modifier_param(p.values[0]);
    if (p.count == 2 && p.values[0] <= 1) return modifier_param(p.values[1]);
    return std::nullopt;
}

std::optional<KeyName> tilde_key(int code) {
    switch (code) {
        case 1:
            return KeyName::home;  // VT220 Find
        case 2:
            return KeyName::insert;
        case 3:
            return KeyName::del;
        case 4:
            return KeyName::end;  // VT220 Select
        case 5:
            return KeyName::page_up;
        case 6:
            return KeyName::page_down;
        case 7:
            return KeyName::home;  // rxvt
        case 8:
            return KeyName::end;  // rxvt
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<KeyName>(static_cast<int>(KeyName::f1) + code - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<KeyName>(static_cast<int>(KeyName::f6) + code - 17);
        case 23:
            return KeyName::f11;
        case 24:
            return KeyName::f12;
        default:
            return std::nullopt;
    }
}

// Final bytes that name a key in both CSI and SS3 sequences.
std::optional<KeyName> cursor_final(unsigned char c) {
    switch (c) {
        case 'A':
            return KeyName::up;
        case 'B':
            return KeyName::down;
        case 'C':
            return KeyName::right;
        case 'D':
            return KeyName::left;
        case 'E':
            return KeyName::centre;
        case 'F':
            return KeyName::end;
        case 'H':
            return KeyName::home;
        case 'P':
            return KeyName::f1;
        case 'Q':
            return KeyName::f2;
        case 'R':
            return KeyName::f3;
        case 'S':
            return KeyName::f4;
        default:
            return std::nullopt;
    }
}

// rxvt's lower-case finals: Shift with the arrows after CSI, Ctrl with them after SS3; the
// arrows' own finals in lower case.
std::optional<KeyName> rxvt_arrow(unsigned char c) {
    if (c < 'a' || c > 'd') return std::nullopt;
    return cursor_final(static_cast<unsigned char>(c - 'a' + 'A'));
}

// The characters of the numeric keypad in application mode (SS3 j to y, SS3 X).
char keypad_char(unsigned char c) {
    static constexpr std::string_view keys = "*+,-./0123456789";
    if (c >= 'j' && c <= 'y') return keys[c - 'j'];
    if (c == 'X') return '=';
    return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A byte that cannot continue the held sequence ends it and is read again on its own,
        // so a broken sequence never swallows the keys typed after it.
        while (!step(byte)) {
        }
    }
}

KeyDecoder::KeyDecoder(std::vector<KeyString> described) : described_(std::move(described)) {
    std::sort(described_.begin(), described_.end(),
              [](const KeyString& a, const KeyString& b) { return a.bytes < b.bytes; });
}

bool KeyDecoder::emit_described(std::string_view intro, std::string_view params,
                                unsigned char final_byte) {
    if (described_.empty()) return false;
    std::string bytes(1, static_cast<char>(esc));
    bytes += intro;
    bytes += params;
    bytes += static_cast<char>(final_byte);
    const auto found =
        std::lower_bound(described_.begin(), described_.end(), bytes,
                         [](const KeyString& k, const std::string& b) { return k.bytes < b; });
    if (found == described_.end() || found->bytes != bytes) return false;
    Mods m;
    m.shift = (found->modifiers & shift_modifier) != 0;
    m.ctrl = (found->modifiers & ctrl_modifier) != 0;
    m.alt = (found->modifiers & alt_modifier) != 0 || alt_;
    emit(pc_key(key_name(found->key), m));
    return true;
}

std::optional<Key> KeyDecoder::next_key() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::flush_partial() {
    switch (state_) {
        case State::escape:
            if (alt_) {
                emit_scan(scan::alt_escape);
            } else {
                emit_char(esc);
            }
            break;
        case State::csi:
            if (!alt_ && params_length_ == 0 && !params_overflow_) emit_alt_byte('[');
            break;
        case State::ss3:
            if (!alt_ && params_length_ == 0) emit_alt_byte('O');
            break;
        case State::string:
            if (!string_has_content_) emit_alt_byte(string_intro_);
            break;
        default:
            break;
    }
    reset();
}

void KeyDecoder::reset() {
    state_ = State::ground;
    alt_ = false;
    params_length_ = 0;
    params_overflow_ = false;
}

void KeyDecoder::start_sequence(State state) {
    state_ = state;
    params_length_ = 0;
    params_overflow_ = false;
}

void KeyDecoder::emit_char(std::uint8_t code) {
    keys_.push_back(Key::character(code));
}

void KeyDecoder::emit_scan(std::uint8_t code) {
    keys_.push_back(Key::extended(code));
}

void KeyDecoder::emit(std::optional<Key> key) {
    if (key) keys_.push_back(*key);
}

void KeyDecoder::emit_alt_byte(unsigned char byte) {
    // Alt+Space is the only Alt key of the PC with a character code: the blank.
    if (byte == ' ') {
        emit_char(' ');
    } else if (byte < alt_scans.size() && alt_scans[byte] != 0) {
        emit_scan(alt_scans[byte]);
    }
}

bool KeyDecoder::step(unsigned char byte) {
    switch (state_) {
        case State::ground:
            if (byte == 0) {
                emit_scan(scan::ctrl_2);
            } else if (byte == esc) {
                state_ = State::escape;
                alt_ = false;
            } else if (byte == 0x7F) {
                emit_char(8);
            } else if (byte < 0x80) {
                emit_char(byte);
            } else {
                start_utf8(byte);
            }
            return true;

        case State::escape:
            if (alt_) {
                // ESC ESC: Alt with the key whose sequence follows, or Alt+Esc.
                if (byte == '[') {
                    start_sequence(State::csi);
                    return true;
                }
                if (byte == 'O') {
                    start_sequence(State::ss3);
                    return true;
                }
                emit_scan(scan::alt_escape);
                reset();
                return false;
            }
            switch (byte) {
                case esc:
                    alt_ = true;
                    break;
                case '[':
                    start_sequence(State::csi);
                    break;
                case 'O':
                    start_sequence(State::ss3);
                    break;
                case ']':
                case 'P':
                case '_':
                    state_ = State::string;
                    string_intro_ = byte;
                    string_has_content_ = false;
                    break;
                default:
                    if (byte >= 0x80) {
                        alt_ = true;
                        start_utf8(byte);
                    } else {
                        if (!emit_described({}, {}, byte)) emit_alt_byte(byte);
                        reset();
                    }
                    break;
            }
            return true;

        case State::csi:
            if (byte >= 0x20 && byte <= 0x3F) {
                // rxvt ends Shift sequences with "$", which is an intermediate byte elsewhere;
                // after a bare number it can only be rxvt's.
                if (byte == '$' && params_length_ > 0 && !params_overflow_ &&
                    digits_only({params_, params_length_})) {
                    finish_csi(byte);
                    return true;
                }
                if (params_length_ < max_params) {
                    params_[params_length_++] = static_cast<char>(byte);
                } else {
                    params_overflow_ = true;
                }
                return true;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                if (params_length_ == 0 && byte == '[') {
                    state_ = State::linux_fkey;
                } else if (params_length_ == 0 && byte == 'M' && emit_described("[", {}, byte)) {
                    reset();  // a key of this terminal, not the start of a mouse report
                } else if (params_length_ == 0 && byte == 'M') {
                    state_ = State::mouse;
                    mouse_left_ = 3;
                } else {
                    finish_csi(byte);
                }
                return true;
            }
            flush_partial();
            return false;

        case State::ss3:
            if (byte >= 0x30 && byte <= 0x3F) {
                if (params_length_ < max_params) {
                    params_[params_length_++] = static_cast<char>(byte);
                } else {
                    params_overflow_ = true;
                }
                return true;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                finish_ss3(byte);
                return true;
            }
            flush_partial();
            return false;

        case State::linux_fkey:
            if (byte >= 0x20 && byte <= 0x7E) {
                if (!emit_described("[[", {}, byte) && byte >= 'A' && byte <= 'E') {
                    Mods m;
                    m.alt = alt_;
                    emit(pc_key(static_cast<KeyName>(static_cast<int>(KeyName::f1) + byte - 'A'),
                                m));
                }
                reset();
                return true;
            }
            reset();
            return false;

        case State::mouse:
            if (--mouse_left_ == 0) reset();
            return true;

        case State::string:
            if (byte == esc) {
                state_ = State::string_escape;
            } else if (byte == 0x07) {
                reset();
            } else if (byte < 0x20 || byte == 0x7F) {
                // Terminal strings carry no controls: this is a key typed after ESC ] and co.
                reset();
                return false;
            } else {
                string_has_content_ = true;
            }
            return true;

        case State::string_escape:
            if (byte == '\\') {
                reset();
                return true;
            }
            // ESC without "\" ends the string and starts a new sequence.
            reset();
            state_ = State::escape;
            return false;

        case State::utf8:
            if (byte < utf8_low_ || byte > utf8_high_) {
                reset();
                return false;
            }
            utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
            utf8_low_ = 0x80;
            utf8_high_ = 0xBF;
            if (--utf8_left_ == 0) {
                // The PC has no Alt key for a character outside ASCII.
                if (!alt_) {
                    const auto code = unicode_to_cp437(utf8_value_);
                    if (code && *code != 0) emit_char(*code);
                }
                reset();
            }
            return true;
    }
    return true;
}

void KeyDecoder::start_utf8(unsigned char byte) {
    utf8_low_ = 0x80;
    utf8_high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        utf8_left_ = 1;
        utf8_value_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        utf8_left_ = 2;
        utf8_value_ = byte & 0x0F;
        if (byte == 0xE0) utf8_low_ = 0xA0;   // no overlong forms
        if (byte == 0xED) utf8_high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        utf8_left_ = 3;
        utf8_value_ = byte & 0x07;
        if (byte == 0xF0) utf8_low_ = 0x90;   // no overlong forms
        if (byte == 0xF4) utf8_high_ = 0x8F;  // nothing above U+10FFFF
    } else {
        // A stray continuation byte or a byte that never occurs in UTF-8.
        reset();
        return;
    }
    state_ = State::utf8;
}

void KeyDecoder::finish_csi(unsigned char final_byte) {
    if (!params_overflow_ && emit_described("[", {params_, params_length_}, final_byte)) {
        reset();
        return;
    }
    const bool alt = alt_;
    const auto params = params_overflow_ ? std::nullopt : parse_params({params_, params_length_});
    reset();
    if (!params) return;

    std::optional<KeyName> key;
    std::optional<Mods> mods;
    switch (final_byte) {
        case '~':
        case '$':
        case '^':
        case '@':
            // VT220 "code~" or "code;m~"; rxvt puts Shift, Ctrl or both in the final byte.
            if (params->count < 1 || params->count > 2 || params->values[0] < 0) return;
            key = tilde_key(params->values[0]);
            mods = modifier_param(params->count == 2 ? params->values[1] : 1);
            mods->shift = mods->shift || final_byte == '$' || final_byte == '@';
            mods->ctrl = mods->ctrl || final_byte == '^' || final_byte == '@';
            break;
        case 'G':  // keypad 5 on the linux console and PuTTY
            key = KeyName::centre;
            mods = letter_mods(*params);
            break;
        case 'Z':
            key = KeyName::back_tab;
            mods = letter_mods(*params);
            break;
        default:
            key = cursor_final(final_byte);
            if (!key) key = rxvt_arrow(final_byte);  // Shift with the arrows: the arrows
            mods = letter_mods(*params);
            break;
    }
    if (!key || !mods) return;
    mods->alt = mods->alt || alt;
    emit(pc_key(*key, *mods));
}

void KeyDecoder::finish_ss3(unsigned char final_byte) {
    if (!params_overflow_ && emit_described("O", {params_, params_length_}, final_byte)) {
        reset();
        return;
    }
    const bool alt = alt_;
    const auto params = params_overflow_ ? std::nullopt : parse_params({params_, params_length_});
    reset();
    if (!params) return;
    auto mods = letter_mods(*params);
    if (!mods) return;
    mods->alt = mods->alt || alt;

    if (const auto key = cursor_final(final_byte)) {
        emit(pc_key(*key, *mods));
    } else if (const auto arrow = rxvt_arrow(final_byte)) {
        mods->ctrl = true;
        emit(pc_key(*arrow, *mods));
    } else if (final_byte == 'M') {
        emit(pc_key(KeyName::keypad_enter, *mods));
    } else if (const char c = keypad_char(final_byte); c != 0) {
        // Ctrl and Alt with the keypad's characters have PC codes no terminal reports
        // reliably; only the plain character is taken.
        if (!mods->ctrl && !mods->alt) emit_char(static_cast<std::uint8_t>(c));
    }
}

bool poll_key_accepts(Key key) {
    if (key.is_character()) return key.code() != 0 && key.code() != dropped_key_code;
    if (!key.is_extended()) return false;
    const std::uint8_t s = key.scan();
    auto in = [s](std::uint8_t low, std::uint8_t high) { return s >= low && s <= high; };
    using namespace scan;
    return s == ctrl_2 || in(shift_tab, alt_p) || in(alt_a, alt_l) || in(alt_z, alt_m) ||
           in(f1, f10) || in(home, page_up) || s == left || s == right || in(end, alt_f12);
}

}  // namespace qav
