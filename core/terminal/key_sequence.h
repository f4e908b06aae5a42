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
        // A terminal's answer to a question, never a key: a CSI whose first parameter byte is
        // a private marker ? > or = (device attributes, mode reports), or a terminal string
        // (OSC, DCS, APC) ended by BEL or ST.
        Reply,
    };

    Kind kind = Kind::Byte;
    // The sequence came after one more ESC: how terminals send Alt with a key of their own.
    bool alt = false;
    // Byte and EscapeByte: that byte; Csi, Ss3 and LinuxFunction: the final byte. Reply: the
    // CSI's final byte, or what ended the string (BEL, or the "\\" of ST).
    unsigned char final_byte = 0;
    // Csi and Ss3: the bytes between the introducer and the final byte, as they came. Reply:
    // the same for a CSI (its marker first), a string's content for a string.
    std::string_view parameters;
    // The whole sequence as it came, but for the ESC of Alt: what a terminal description names.
    // Reply: without a string's terminator; bytes[1] says which introducer it came after.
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

// Reads a terminal's input a byte at a time and tells where each sequence ends. A terminal's
// replies to questions come out as Reply, never as anything a key is read from. Sequences
// that carry nothing are consumed whole here and never seen: the classic mouse report (CSI M
// and three bytes), sequences too long to be any key's and replies too long to be any
// answer asked for. UTF-8 is checked here too: an invalid byte ends the character, which is
// dropped, and is read again on its own.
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
    // Whether those bytes begin a pointer report (CSI <), which a terminal sends whole and no
    // key starts: its rest is worth a longer wait than a key's.
    bool holds_pointer_report() const {
        return state_ == State::csi && length_ > introducer_length_ &&
               bytes_[introducer_length_] == '<';
    }

    // Whether the held bytes can only be a reply: no key starts that way, so a pause inside
    // them is no reason to take them for keys.
    bool holds_reply() const {
        return state_ == State::csi_reply ||
               ((state_ == State::string || state_ == State::string_escape) && string_has_content_);
    }

    // Settles the held bytes as if no more will follow: a lone ESC is Escape (with alt after
    // ESC ESC), ESC with one of [ O P ] _ is that EscapeByte, anything longer is dropped.
    std::optional<KeySequence> settle();

  private:
    enum class State : std::uint8_t {
        ground,
        escape,          // after ESC; alt_ set after ESC ESC
        csi,             // after ESC [
        csi_reply,       // after ESC [ and a private marker that opens a reply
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
    // A terminal string's Reply, ended by BEL or ST, whose terminator stays out of its bytes.
    std::optional<KeySequence> finish_string(unsigned char terminator);
    // The EscapeByte of a bare ESC [ or ESC O that time or a control byte ended.
    std::optional<KeySequence> settle_introducer();

    // ESC, the introducer, sixteen parameter bytes and the final byte: no key's sequence is
    // longer, and a longer one is dropped whole.
    static constexpr std::size_t max_bytes = 19;
    // The longest reply kept: a device-attributes report listing every extension a terminal
    // knows, a colour or a setting. A longer one (a title, a clipboard) is no answer asked for.
    static constexpr std::size_t max_reply_bytes = 128;

    bool bare_csi_m_is_key_;
    State state_ = State::ground;
    bool alt_ = false;
    bool overlong_ = false;
    char bytes_[max_reply_bytes] = {};
    std::uint8_t limit_ = max_bytes;  // of bytes_, for what is held now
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
