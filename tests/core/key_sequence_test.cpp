#include "core/terminal/key_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qav {
namespace {

// A sequence as the cases write it: its kind, its parameters and its final byte.
std::string shown(const KeySequence& s) {
    using Kind = KeySequence::Kind;
    std::string out = s.alt ? "Alt " : "";
    const std::string final_byte(1, static_cast<char>(s.final_byte));
    switch (s.kind) {
        case Kind::Byte:
            return out + (s.final_byte < 0x20 ? "C0 " + std::to_string(s.final_byte) : final_byte);
        case Kind::Escape:
            return out + "Esc";
        case Kind::EscapeByte:
            return out + "ESC " + final_byte;
        case Kind::Csi:
            return out + "CSI " + std::string(s.parameters) + " " + final_byte;
        case Kind::Ss3:
            return out + "SS3 " + std::string(s.parameters) + " " + final_byte;
        case Kind::LinuxFunction:
            return out + "ESC [ [ " + final_byte;
        case Kind::Character:
            return out + "U+" + std::to_string(static_cast<unsigned>(s.character));
    }
    return "?";
}

std::vector<std::string> read_all(std::string_view bytes, bool settle, bool bare_csi_m_is_key) {
    KeySequenceReader reader(bare_csi_m_is_key);
    std::vector<std::string> out;
    for (char c : bytes) {
        for (;;) {
            const KeySequenceReader::Step step = reader.read(static_cast<unsigned char>(c));
            if (step.finished) out.push_back(shown(*step.finished));
            if (step.taken) break;
        }
    }
    if (settle) {
        if (auto s = reader.settle()) out.push_back(shown(*s));
    }
    EXPECT_FALSE(reader.holds() && settle);
    return out;
}

// The syntax alone: where each sequence ends and what it is made of, whether or not any key
// has it. What is no key's (terminal strings, mouse reports, overlong sequences) never leaves
// the reader.
TEST(KeySequenceReader, FramesSequencesBySyntaxAlone) {
    struct Case {
        std::string in;
        std::vector<std::string> out;
        bool settle = false;
        bool bare_csi_m_is_key = false;
    };
    const Case cases[] = {
        {"a\r\x7f", {"a", "C0 13", "\x7f"}},
        {"\x1b[1;5A", {"CSI 1;5 A"}},
        {"\x1b\x1b[1;5A", {"Alt CSI 1;5 A"}},
        {"\x1b[?2026;2$y", {"CSI ?2026;2$ y"}},
        {"\x1b[2$", {"CSI 2 $"}},  // rxvt's final byte
        {"\x1b[<0;10;5M", {"CSI <0;10;5 M"}},
        {"\x1bO5P\x1bOM", {"SS3 5 P", "SS3  M"}},
        {"\x1b[[A", {"ESC [ [ A"}},
        {"\x1bq\x1b\t", {"ESC q", "ESC \t"}},
        {"\x1b\x1bx", {"Alt Esc", "x"}},
        {"\xc3\xa9\x1b\xc3\xa9", {"U+233", "Alt U+233"}},
        // Consumed whole.
        {"\x1b[M !!x", {"x"}},
        {"\x1b]0;title\x07x", {"x"}},
        {"\x1bP1$r0m\x1b\\x", {"x"}},
        {"\x1b[" + std::string(17, '1') + "~x", {"x"}},
        {"\x1b[" + std::string(16, '1') + "~", {"CSI " + std::string(16, '1') + " ~"}},
        // A byte that cannot continue the sequence ends it and is read on its own.
        {"\x1b[\r", {"ESC [", "C0 13"}},
        {"\x1b[1;\r", {"C0 13"}},
        {"\x1b]0;ti\x1b[A", {"CSI  A"}},
        {"\xe2\x94x", {"x"}},
        // Settled by time.
        {"\x1b", {"Esc"}, true},
        {"\x1b\x1b", {"Alt Esc"}, true},
        {"\x1bO", {"ESC O"}, true},
        {"\x1b_", {"ESC _"}, true},
        {"\x1b\x1b[", {}, true},
        {"\x1b[1;5", {}, true},
        // Where CSI M alone is a key, what follows it is typing.
        {"\x1b[M !", {"CSI  M", " ", "!"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(read_all(c.in, c.settle, c.bare_csi_m_is_key), c.out);
    }
}

// A description names a key by its bytes: the sequence's own, without the ESC of Alt.
TEST(KeySequenceReader, SequencesKeepTheirBytes) {
    KeySequenceReader reader;
    std::vector<std::string> bytes;
    for (char c : std::string_view("\x1b\x1b[1;5F\x1b[[A\x1b\tq")) {
        const KeySequenceReader::Step step = reader.read(static_cast<unsigned char>(c));
        ASSERT_TRUE(step.taken);
        if (step.finished) bytes.emplace_back(step.finished->bytes);
    }
    EXPECT_EQ(bytes, (std::vector<std::string>{"\x1b[1;5F", "\x1b[[A", "\x1b\t", "q"}));
}

TEST(KeySequenceReader, DecimalFields) {
    struct Case {
        std::string_view in;
        bool read;
        std::vector<int> fields;
    };
    const Case cases[] = {
        {"", true, {}},
        {"1;5", true, {1, 5}},
        {";5", true, {-1, 5}},
        {"24;", true, {24, -1}},
        {"99999999", true, {99999}},  // held short of overflowing; no key has such a number
        {"1;2;3;4", true, {1, 2, 3, 4}},
        {"1;2;3;4;5", false, {}},
        {"?1", false, {}},
        {"1:2", false, {}},
        {"2$", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        const auto p = decimal_fields(c.in);
        ASSERT_EQ(p.has_value(), c.read);
        if (!p) continue;
        EXPECT_EQ(std::vector<int>(p->values.begin(), p->values.begin() + p->count), c.fields);
    }
}

}  // namespace
}  // namespace qav
