/*
 * Splits terminal input, one byte at a time, into key sequences by syntax alone, and parses a
 * sequence's numeric parameters. read() dispatches on the current state: it collects bytes until
 * one completes a sequence, then hands back a description whose views point into the reader's own
 * buffer. Each finished or abandoned sequence passes through reset(), which returns the state to
 * ground. When a byte is reported as not taken, the reader is left either in ground or just after
 * one ESC, and both accept any byte, so the retry loop in KeyDecoder::feed() ends on its second
 * pass.
 */
#include "core/terminal/key_sequence.h"

#include "core/toolchain/key_path.h"

namespace qav {

namespace {

constexpr unsigned char esc = 0x1B;

// True for empty text as well, so a caller that needs at least one digit must test for that
// itself.
bool digits_only(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::optional<ParameterFields> decimal_fields(std::string_view parameters) {
    ParameterFields p;
    // A count of 0 means no parameters at all, which differs from one empty field: ";" gives two
    // fields of -1.
    if (parameters.empty()) return p;
    int value = -1;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            value = value < 0 ? 0 : value;
            // Digits are ignored once the value has five of them, which keeps a long run from
            // overflowing int: "123456" stops at 12345.
            if (value < 10000) value = value * 10 + (c - '0');
        } else if (c == ';') {
            if (p.count == static_cast<int>(p.values.size())) return std::nullopt;
            p.values[p.count++] = value;
            value = -1;
        } else {
            return std::nullopt;
        }
    }
    // The last field has no separator after it, so it is stored here under the same limit:
    // "1;2;3;4;5" fails at this point with four fields already stored.
    if (p.count == static_cast<int>(p.values.size())) return std::nullopt;
    p.values[p.count++] = value;
    return p;
}

// The contents of bytes_ are left alone, because a sequence just built still views them. The
// mouse, UTF-8 and string fields are set again on entry to the states that use them.
void KeySequenceReader::reset() {
    state_ = State::ground;
    alt_ = false;
    overlong_ = false;
    length_ = 0;
    introducer_length_ = 0;
}

void KeySequenceReader::append(unsigned char byte) {
    // One place is kept for the final byte.
    if (length_ + 1u < max_bytes) {
        bytes_[length_++] = static_cast<char>(byte);
    } else {
        overlong_ = true;
    }
}

void KeySequenceReader::start(State state, unsigned char byte) {
    state_ = state;
    append(byte);
    // Parameters begin after the introducer, so this is recorded once its last byte is in: 2 after
    // ESC [, 3 after ESC [ [.
    introducer_length_ = length_;
    string_has_content_ = false;
}

KeySequence KeySequenceReader::sequence(KeySequence::Kind kind, unsigned char final_byte) const {
    KeySequence s;
    s.kind = kind;
    s.alt = alt_;
    s.final_byte = final_byte;
    s.bytes = std::string_view(bytes_, length_);
    if (kind == KeySequence::Kind::Csi || kind == KeySequence::Kind::Ss3)
        s.parameters = s.bytes.substr(introducer_length_, length_ - introducer_length_ - 1);
    return s;
}

std::optional<KeySequence> KeySequenceReader::finish(KeySequence::Kind kind,
                                                     unsigned char final_byte) {
    std::optional<KeySequence> s;
    if (!overlong_) {
        // Always fits, since append() stops at 18 of the 19 places.
        bytes_[length_++] = static_cast<char>(final_byte);
        s = sequence(kind, final_byte);
    }
    reset();
    return s;
}

std::optional<KeySequence> KeySequenceReader::settle_introducer() {
    // After ESC ESC, or with parameters, there is no single key it could have been.
    if (alt_ || overlong_ || length_ != 2) return std::nullopt;
    return sequence(KeySequence::Kind::EscapeByte, static_cast<unsigned char>(bytes_[1]));
}

std::optional<KeySequence> KeySequenceReader::settle() {
    std::optional<KeySequence> s;
    switch (state_) {
        case State::escape:
            s = sequence(KeySequence::Kind::Escape, esc);
            break;
        case State::csi:
        case State::ss3:
            s = settle_introducer();
            break;
        case State::string:
            // String content is not stored, only flagged, so bytes_[1] is still the byte after
            // ESC. With content, the string was real and is dropped.
            if (!string_has_content_) {
                s = sequence(KeySequence::Kind::EscapeByte, static_cast<unsigned char>(bytes_[1]));
            }
            break;
        default:
            break;
    }
    reset();
    return s;
}

void KeySequenceReader::start_utf8(unsigned char byte) {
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
    // Drops the ESC that set alt_, so that the buffer holds the character's bytes alone.
    length_ = 0;
    append(byte);
}

QAV_KEY_PATH KeySequenceReader::Step KeySequenceReader::read(unsigned char byte) {
    using Kind = KeySequence::Kind;
    switch (state_) {
        case State::ground:
            if (byte == esc) {
                state_ = State::escape;
                append(byte);
            } else if (byte < 0x80) {
                append(byte);
                const KeySequence s = sequence(Kind::Byte, byte);
                reset();
                return {s};
            } else {
                start_utf8(byte);
            }
            return {};

        case State::escape:
            // Tested before alt_, so ESC ESC [ A becomes CSI A with alt set rather than Alt+Esc
            // followed by typing.
            if (byte == '[') {
                start(State::csi, byte);
            } else if (byte == 'O') {
                start(State::ss3, byte);
            } else if (alt_) {
                // ESC ESC and anything but a sequence: Escape itself came with Alt.
                const KeySequence s = sequence(Kind::Escape, esc);
                reset();
                return {s, false};
            } else if (byte == esc) {
                // The second ESC is noted but not stored, so bytes_ still starts with a single
                // ESC.
                alt_ = true;
            } else if (byte == ']' || byte == 'P' || byte == '_') {
                start(State::string, byte);
            } else if (byte >= 0x80) {
                alt_ = true;
                start_utf8(byte);
            } else {
                append(byte);
                const KeySequence s = sequence(Kind::EscapeByte, byte);
                reset();
                return {s};
            }
            return {};

        case State::csi:
            if (byte >= 0x20 && byte <= 0x3F) {
                // rxvt ends Shift sequences with "$", which is an intermediate byte elsewhere;
                // after a bare number it can only be rxvt's.
                const std::string_view parameters(bytes_ + introducer_length_,
                                                  length_ - introducer_length_);
                if (byte == '$' && !overlong_ && !parameters.empty() && digits_only(parameters))
                    return {finish(Kind::Csi, byte)};
                append(byte);
                return {};
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                // ESC [ [ and the mouse report count only directly after the introducer; with
                // parameters, as in ESC [ 1 M, the byte is an ordinary final byte.
                const bool bare = length_ == introducer_length_ && !overlong_;
                if (bare && byte == '[') {
                    start(State::linux_function, byte);
                } else if (bare && byte == 'M' && !bare_csi_m_is_key_) {
                    state_ = State::mouse;
                    mouse_left_ = 3;
                } else {
                    return {finish(Kind::Csi, byte)};
                }
                return {};
            }
            // A control byte, DEL or a byte from 0x80 up ends the sequence: ESC [ then Enter
            // yields the EscapeByte for "[", and Enter is then read from ground.
            return {settle(), false};

        case State::ss3:
            if (byte >= 0x30 && byte <= 0x3F) {
                append(byte);
                return {};
            }
            if (byte >= 0x40 && byte <= 0x7E) return {finish(Kind::Ss3, byte)};
            return {settle(), false};

        case State::linux_function:
            if (byte >= 0x20 && byte <= 0x7E) return {finish(Kind::LinuxFunction, byte)};
            reset();
            return {std::nullopt, false};

        case State::mouse:
            // The three bytes are skipped whatever their values, so even an ESC among them starts
            // nothing.
            if (--mouse_left_ == 0) reset();
            return {};

        case State::string:
            if (byte == esc) {
                state_ = State::string_escape;
            } else if (byte == 0x07) {
                reset();
            } else if (byte < 0x20 || byte == 0x7F) {
                // Terminal strings carry no controls: this is a key typed after ESC ] and co.
                reset();
                return {std::nullopt, false};
            } else {
                string_has_content_ = true;
            }
            return {};

        case State::string_escape:
            reset();
            if (byte == '\\') return {};
            // ESC without "\" ends the string and starts a new sequence.
            state_ = State::escape;
            // Restores the state as if this ESC had just been read from ground, so in ESC ] x ESC
            // [ A the string is dropped and CSI A still arrives.
            append(esc);
            return {std::nullopt, false};

        case State::utf8:
            if (byte < utf8_low_ || byte > utf8_high_) {
                reset();
                return {std::nullopt, false};
            }
            append(byte);
            // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 gives
            // 0xE9.
            utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
            // A narrowed range applies to the first continuation byte only, so the full range is
            // restored for the rest.
            utf8_low_ = 0x80;
            utf8_high_ = 0xBF;
            if (--utf8_left_ == 0) {
                KeySequence s = sequence(Kind::Character, 0);
                s.character = utf8_value_;
                reset();
                return {s};
            }
            return {};
    }
    return {};
}

}  // namespace qav
