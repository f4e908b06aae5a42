#include "core/key_decoder.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "core/cp437.h"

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
enum class Key : std::uint8_t {
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    home, up, page_up, left, centre, right, end, down, page_down, insert, del,
    back_tab, keypad_enter,
};
// clang-format on

std::string char_key(std::uint8_t code) {
    return std::string(1, static_cast<char>(code));
}

std::string scan_key(std::uint8_t scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

// The PC keyboard gives Alt priority over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 is Ctrl+F1,
// Alt+Ctrl+Up is Alt+Up. Shift with a cursor key is the plain key.
std::optional<std::string> pc_key(Key key, Mods m) {
    const auto index = static_cast<int>(key);
    if (key <= Key::f10) {
        const int base = m.alt ? 104 : m.ctrl ? 94 : m.shift ? 84 : 59;
        return scan_key(static_cast<std::uint8_t>(base + index));
    }
    if (key <= Key::f12) {
        const int base = m.alt ? 139 : m.ctrl ? 137 : m.shift ? 135 : 133;
        return scan_key(static_cast<std::uint8_t>(base + index - static_cast<int>(Key::f11)));
    }
    if (key == Key::back_tab) return scan_key(m.alt ? 165 : m.ctrl ? 148 : 15);
    if (key == Key::keypad_enter) {
        if (m.alt) return scan_key(166);
        return char_key(m.ctrl ? 10 : 13);
    }
    struct Scans {
        std::uint8_t plain, ctrl, alt;  // 0: the PC has no such key
    };
    static constexpr std::array<Scans, 11> cursor_scans = {{
        {71, 119, 151},  // home
        {72, 141, 152},  // up
        {73, 132, 153},  // page up
        {75, 115, 155},  // left
        {76, 143, 0},    // centre (keypad 5); Alt with it types a character code instead
        {77, 116, 157},  // right
        {79, 117, 159},  // end
        {80, 145, 160},  // down
        {81, 118, 161},  // page down
        {82, 146, 162},  // insert
        {83, 147, 163},  // delete
    }};
    const Scans& s = cursor_scans[index - static_cast<int>(Key::home)];
    const std::uint8_t scan = m.alt ? s.alt : m.ctrl ? s.ctrl : s.plain;
    if (scan == 0) return std::nullopt;
    return scan_key(scan);
}

// Scan codes of Alt with the key that types a byte below 128, by key position on the US
// layout (Alt ignores Shift, so "ESC A" and "ESC !" are Alt+A and Alt+1); 0 where the PC
// has no Alt code. Alt with a Ctrl letter is Alt with the letter.
constexpr std::array<std::uint8_t, 128> alt_scans = [] {
    std::array<std::uint8_t, 128> t{};
    auto row = [&t](std::string_view keys, std::uint8_t first) {
        for (char c : keys) t[static_cast<unsigned char>(c)] = first++;
    };
    row("qwertyuiop", 16);
    row("QWERTYUIOP", 16);
    row("asdfghjkl", 30);
    row("ASDFGHJKL", 30);
    row("zxcvbnm", 44);
    row("ZXCVBNM", 44);
    row("1234567890-=", 120);
    row("!@#$%^&*()_+", 120);
    row("[]", 26);
    row("{}", 26);
    row(";'`", 39);
    row(":\"~", 39);
    row("\\", 43);
    row("|", 43);
    row(",./", 51);
    row("<>?", 51);
    for (int c = 1; c <= 26; ++c) t[c] = t['a' + c - 1];
    t[8] = 14;    // Backspace
    t[127] = 14;  // Backspace
    t[9] = 165;   // Tab
    t[10] = 28;   // Enter
    t[13] = 28;   // Enter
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

std::optional<Key> tilde_key(int code) {
    switch (code) {
        case 1:
            return Key::home;  // VT220 Find
        case 2:
            return Key::insert;
        case 3:
            return Key::del;
        case 4:
            return Key::end;  // VT220 Select
        case 5:
            return Key::page_up;
        case 6:
            return Key::page_down;
        case 7:
            return Key::home;  // rxvt
        case 8:
            return Key::end;  // rxvt
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<Key>(static_cast<int>(Key::f1) + code - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<Key>(static_cast<int>(Key::f6) + code - 17);
        case 23:
            return Key::f11;
        case 24:
            return Key::f12;
        default:
            return std::nullopt;
    }
}

// Final bytes that name a key in both CSI and SS3 sequences.
std::optional<Key> cursor_final(unsigned char c) {
    switch (c) {
        case 'A':
            return Key::up;
        case 'B':
            return Key::down;
        case 'C':
            return Key::right;
        case 'D':
            return Key::left;
        case 'E':
            return Key::centre;
        case 'F':
            return Key::end;
        case 'H':
            return Key::home;
        case 'P':
            return Key::f1;
        case 'Q':
            return Key::f2;
        case 'R':
            return Key::f3;
        case 'S':
            return Key::f4;
        default:
            return std::nullopt;
    }
}

// rxvt's lower-case finals: Shift with the arrows after CSI, Ctrl with them after SS3; the
// arrows' own finals in lower case.
std::optional<Key> rxvt_arrow(unsigned char c) {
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

std::optional<std::string> KeyDecoder::next_key() {
    if (keys_.empty()) return std::nullopt;
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void KeyDecoder::flush_partial() {
    switch (state_) {
        case State::escape:
            if (alt_) {
                emit_scan(1);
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
    keys_.push_back(char_key(code));
}

void KeyDecoder::emit_scan(std::uint8_t scan) {
    keys_.push_back(scan_key(scan));
}

void KeyDecoder::emit(std::optional<std::string> key) {
    if (key) keys_.push_back(std::move(*key));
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
                emit_scan(3);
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
                emit_scan(1);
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
                        emit_alt_byte(byte);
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
                if (byte >= 'A' && byte <= 'E') {
                    Mods m;
                    m.alt = alt_;
                    emit(pc_key(static_cast<Key>(static_cast<int>(Key::f1) + byte - 'A'), m));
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
    const bool alt = alt_;
    const auto params = params_overflow_ ? std::nullopt : parse_params({params_, params_length_});
    reset();
    if (!params) return;

    std::optional<Key> key;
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
            key = Key::centre;
            mods = letter_mods(*params);
            break;
        case 'Z':
            key = Key::back_tab;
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
        emit(pc_key(Key::keypad_enter, *mods));
    } else if (const char c = keypad_char(final_byte); c != 0) {
        // Ctrl and Alt with the keypad's characters have PC codes no terminal reports
        // reliably; only the plain character is taken.
        if (!mods->ctrl && !mods->alt) emit_char(static_cast<std::uint8_t>(c));
    }
}

bool poll_key_accepts(std::string_view key) {
    if (key.size() == 1) {
        const auto code = static_cast<unsigned char>(key[0]);
        return code != 0 && code != 253;
    }
    if (key.size() != 2 || key[0] != '\0') return false;
    const auto scan = static_cast<unsigned char>(key[1]);
    return scan == 3 || (scan >= 15 && scan <= 25) || (scan >= 30 && scan <= 38) ||
           (scan >= 44 && scan <= 50) || (scan >= 59 && scan <= 68) || (scan >= 71 && scan <= 73) ||
           scan == 75 || scan == 77 || (scan >= 79 && scan <= 140);
}

}  // namespace qav
