#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qav {

// One finished piece of what a terminal sends when keys are pressed, framed by the syntax of
// ECMA-48 and the terminals' own variants of it, before any key is read into it.
struct KeySequence {
    enum class Kind : std::uint8_t {
        Byte,           // a byte below 128 on its own: a character or a C0 control
        Escape,         // ESC with nothing after it in time
        EscapeByte,     // ESC and one byte below 128 that starts no longer sequence
        Csi,            // ESC [, parameter and intermediate bytes, a final byte
        Ss3,            // ESC O, parameter bytes, a final byte
        LinuxFunction,  // ESC [ [ and one byte: the linux console's function keys
        Character,      // a character beyond ASCII, from UTF-8
    };

    Kind kind = Kind::Byte;
    // The sequence came after one more ESC: how terminals send Alt with a key of their own.
    bool alt = false;
    // Byte and EscapeByte: that byte; Csi, Ss3 and LinuxFunction: the final byte.
    unsigned char final_byte = 0;
    // Csi and Ss3: the bytes between the introducer and the final byte, as they came.
    std::string_view parameters;
    // The whole sequence as it came, but for the ESC of Alt: what a terminal description names.
    std::string_view bytes;
    char32_t character = 0;  // Character: its code point
};

// The parameter string of a key's sequence as decimal fields: "1;5" is {1, 5} and an empty
// field is -1, the default. Nothing for any other parameter string (private markers,
// sub-parameters, intermediates, more than four fields): those belong to no key.
struct ParameterFields {
    std::array<int, 4> values{};
    int count = 0;
};
std::optional<ParameterFields> decimal_fields(std::string_view parameters);

// Reads a terminal's input a byte at a time and tells where each sequence ends. Sequences
// that carry no key are consumed whole here and never seen: terminal strings (OSC, DCS, APC,
// which report colours and titles), the classic mouse report (CSI M and three bytes), and
// sequences too long to be any key's. UTF-8 is checked here too: an invalid byte ends the
// character, which is dropped, and is read again on its own.
class KeySequenceReader {
  public:
    // `bare_csi_m_is_key`: CSI M with no parameters is a key of this terminal (st's Ctrl+Del),
    // not the start of a mouse report.
    explicit KeySequenceReader(bool bare_csi_m_is_key = false)
        : bare_csi_m_is_key_(bare_csi_m_is_key) {}

    struct Step {
        // The sequence this byte finished, if any; its views hold until the next call.
        std::optional<KeySequence> finished;
        // False where the byte could not continue the held sequence: that sequence ended
        // before it, and the byte must be read again on its own.
        bool taken = true;
    };
    Step read(unsigned char byte);

    // Whether bytes are held that may yet become a longer sequence.
    bool holds() const { return state_ != State::ground; }

    // Settles the held bytes as if no more will follow: a lone ESC is Escape (with alt after
    // ESC ESC), ESC with one of [ O P ] _ is that EscapeByte, anything longer is dropped.
    std::optional<KeySequence> settle();

  private:
    enum class State : std::uint8_t {
        ground,
        escape,          // after ESC; alt_ set after ESC ESC
        csi,             // after ESC [
        ss3,             // after ESC O
        linux_function,  // after ESC [ [
        mouse,           // skipping the three bytes of a classic mouse report
        string,          // inside a terminal string
        string_escape,   // ESC inside a terminal string
        utf8,            // inside a multi-byte UTF-8 character
    };

    void start(State state, unsigned char byte);
    void start_utf8(unsigned char byte);
    void append(unsigned char byte);
    void reset();
    KeySequence sequence(KeySequence::Kind kind, unsigned char final_byte) const;
    std::optional<KeySequence> finish(KeySequence::Kind kind, unsigned char final_byte);
    // The EscapeByte of a bare ESC [ or ESC O that time or a control byte ended.
    std::optional<KeySequence> settle_introducer();

    // ESC, the introducer, sixteen parameter bytes and the final byte: no key's sequence is
    // longer, and a longer one is dropped whole.
    static constexpr std::size_t max_bytes = 19;

    bool bare_csi_m_is_key_;
    State state_ = State::ground;
    bool alt_ = false;
    bool overlong_ = false;
    char bytes_[max_bytes] = {};
    std::uint8_t length_ = 0;
    std::uint8_t introducer_length_ = 0;  // ESC [ or ESC O: 2; ESC [ [: 3
    bool string_has_content_ = false;
    std::uint8_t mouse_left_ = 0;
    char32_t utf8_value_ = 0;
    std::uint8_t utf8_left_ = 0;
    unsigned char utf8_low_ = 0;   // range of the next continuation byte; narrower for the
    unsigned char utf8_high_ = 0;  // first one after some lead bytes
};

}  // namespace qav
