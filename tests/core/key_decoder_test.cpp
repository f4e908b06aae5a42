/*
 * Feeds terminal byte sequences to KeyDecoder and checks the keys that come out. Tables of input
 * and expected keys, gathered in groups, drive two tests: one gives the decoder the whole input,
 * the other cuts it in two at every position and then feeds it byte by byte, and the keys must not
 * change. Both go through decode(), which starts a fresh decoder per run, so no state passes from
 * case to case. The tests after them keep one decoder over several feeds to check holding,
 * flushing and order, send CP437 glyphs back through it, and check which keys poll_key_accepts
 * takes.
 */
#include "core/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen/cp437.h"
#include "tests/support/keys.h"

namespace qav {
namespace {

using namespace std::string_literals;
using testing::ch;
using testing::sc;
using Keys = std::vector<Key>;

// For ESC followed by a hex digit, which a \x escape would take in.
const std::string esc = "\x1b";

// Shows control and non-ASCII bytes as \xNN, so a failing case names its input.
std::string shown(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xC3 is negative. Without the cast it would fail
        // the range test below in the wrong way and give a negative index into the hex digits.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            // High half first: 0xC3 gives 12, then 3, so the text is \xc3.
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

// The tests compare this text instead of the keys themselves, so a mismatch prints readably. An
// empty list gives an empty string, which is how a case that expects no key matches.
std::string shown(const Keys& keys) {
    std::string out;
    for (const Key k : keys) out += "[" + testing::shown(k) + "]";
    return out;
}

// Empties the decoder's queue, so a second call returns only keys completed since the first. A
// sequence still held is not among them.
Keys drain(KeyDecoder& d) {
    Keys keys;
    while (auto k = d.next_key()) keys.push_back(*k);
    return keys;
}

// The input is a std::string so that it can hold zero bytes; those literals need the s suffix, or
// the conversion would stop at the zero. An empty out means the input is taken but gives no key.
struct Case {
    std::string in;
    Keys out;
};

// Cases that are complete without a flush: afterwards nothing may be held.
const std::vector<Case> plain_bytes = {
    {"a", {ch('a')}},           {"A", {ch('A')}},
    {"~", {ch('~')}},           {" ", {ch(' ')}},
    {"12", {ch('1'), ch('2')}}, {"\r", {ch(13)}},
    {"\n", {ch(10)}},           {"\t", {ch(9)}},
    {"\x03", {ch(3)}},          {"\x1a", {ch(26)}},
    {"\x08", {ch(8)}},          {"\x7f", {ch(8)}},
    {"\0"s, {sc(3)}},           {"a\0b"s, {ch('a'), sc(3), ch('b')}},
};

// CSI is ESC [ and SS3 is ESC O. The modifier parameter is 1 plus bits for Shift 1, Alt 2, Ctrl 4
// and Meta 8, so 7 is 1+2+4, and it gives Alt's code 152 for Up just as 3 does. Shift leaves the
// cursor keys as they are (1;2A is still 72) but moves F1 from 59 to 84. A single parameter other
// than 1 is read as the modifier too: ESC [5A equals ESC [1;5A.
const std::vector<Case> csi_ss3 = {
    {"\x1b[A", {sc(72)}},
    {"\x1b[B", {sc(80)}},
    {"\x1b[C", {sc(77)}},
    {"\x1b[D", {sc(75)}},
    {"\x1b[H", {sc(71)}},
    {"\x1b[F", {sc(79)}},
    {"\x1b[E", {sc(76)}},
    {"\x1b[Z", {sc(15)}},
    {"\x1bOA", {sc(72)}},
    {"\x1bOD", {sc(75)}},
    {"\x1bOH", {sc(71)}},
    {"\x1bOF", {sc(79)}},
    {"\x1bOP", {sc(59)}},
    {"\x1bOQ", {sc(60)}},
    {"\x1bOR", {sc(61)}},
    {"\x1bOS", {sc(62)}},
    {"\x1bOM", {ch(13)}},
    {"\x1bOj", {ch('*')}},
    {"\x1bOp", {ch('0')}},
    {"\x1bOy", {ch('9')}},
    {"\x1bOX", {ch('=')}},
    // Modifier parameters: 2 Shift, 3 Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt, 9 Meta.
    {"\x1b[1;5A", {sc(141)}},
    {"\x1b[1;5B", {sc(145)}},
    {"\x1b[1;5C", {sc(116)}},
    {"\x1b[1;5D", {sc(115)}},
    {"\x1b[1;5H", {sc(119)}},
    {"\x1b[1;5F", {sc(117)}},
    {"\x1b[1;5E", {sc(143)}},
    {"\x1b[1;3A", {sc(152)}},
    {"\x1b[1;3H", {sc(151)}},
    {"\x1b[1;3F", {sc(159)}},
    {"\x1b[1;7A", {sc(152)}},
    {"\x1b[1;9A", {sc(152)}},
    {"\x1b[1;2A", {sc(72)}},
    {"\x1b[1;2D", {sc(75)}},
    {"\x1b[1;3E", {}},
    {"\x1b[1;2P", {sc(84)}},
    {"\x1b[1;5P", {sc(94)}},
    {"\x1b[1;6Q", {sc(95)}},
    {"\x1b[1;3S", {sc(107)}},
    {"\x1b[1;5Z", {sc(148)}},
    {"\x1b[5A", {sc(141)}},
    {"\x1bO5P", {sc(94)}},
    {"\x1bO2R", {sc(86)}},
    {"\x1bO1;5A", {sc(141)}},
    {"\x1bO5j", {}},
};

// The first number picks the key and the second, if there is one, the modifier. The numbers have
// gaps: 15 is F5 (63) and 17 is F6 (64), so the key cannot be found by one plain offset. In 24;8
// the modifier is 1+7, Shift, Alt and Ctrl together, and Alt wins with 140.
const std::vector<Case> vt220 = {
    {"\x1b[1~", {sc(71)}},     {"\x1b[2~", {sc(82)}},     {"\x1b[3~", {sc(83)}},
    {"\x1b[4~", {sc(79)}},     {"\x1b[5~", {sc(73)}},     {"\x1b[6~", {sc(81)}},
    {"\x1b[11~", {sc(59)}},    {"\x1b[12~", {sc(60)}},    {"\x1b[15~", {sc(63)}},
    {"\x1b[17~", {sc(64)}},    {"\x1b[21~", {sc(68)}},    {"\x1b[23~", {sc(133)}},
    {"\x1b[24~", {sc(134)}},   {"\x1b[3;5~", {sc(147)}},  {"\x1b[3;2~", {sc(83)}},
    {"\x1b[2;5~", {sc(146)}},  {"\x1b[2;3~", {sc(162)}},  {"\x1b[3;3~", {sc(163)}},
    {"\x1b[5;5~", {sc(132)}},  {"\x1b[6;5~", {sc(118)}},  {"\x1b[5;3~", {sc(153)}},
    {"\x1b[6;3~", {sc(161)}},  {"\x1b[15;2~", {sc(88)}},  {"\x1b[17;5~", {sc(99)}},
    {"\x1b[21;5~", {sc(103)}}, {"\x1b[17;3~", {sc(109)}}, {"\x1b[21;3~", {sc(113)}},
    {"\x1b[23;2~", {sc(135)}}, {"\x1b[24;2~", {sc(136)}}, {"\x1b[23;5~", {sc(137)}},
    {"\x1b[24;5~", {sc(138)}}, {"\x1b[23;3~", {sc(139)}}, {"\x1b[24;3~", {sc(140)}},
    {"\x1b[24;8~", {sc(140)}},
};

// Here the last byte carries the modifier: $ for Shift, ^ for Ctrl, @ for both, so ESC [3^ gives
// 147 like ESC [3;5~. Lower-case arrow letters mean Ctrl after ESC O (141 for Up) but Shift after
// ESC [, which leaves the plain code 72.
const std::vector<Case> rxvt = {
    {"\x1b[7~", {sc(71)}},   {"\x1b[8~", {sc(79)}},   {"\x1b[2$", {sc(82)}},
    {"\x1b[3$", {sc(83)}},   {"\x1b[7$", {sc(71)}},   {"\x1b[7^", {sc(119)}},
    {"\x1b[8^", {sc(117)}},  {"\x1b[5^", {sc(132)}},  {"\x1b[6^", {sc(118)}},
    {"\x1b[3^", {sc(147)}},  {"\x1b[2^", {sc(146)}},  {"\x1b[11^", {sc(94)}},
    {"\x1b[21^", {sc(103)}}, {"\x1b[24^", {sc(138)}}, {"\x1b[23$", {sc(135)}},
    {"\x1b[24$", {sc(136)}}, {"\x1b[11@", {sc(94)}},  {"\x1b[3@", {sc(147)}},
    {"\x1bOa", {sc(141)}},   {"\x1bOb", {sc(145)}},   {"\x1bOc", {sc(116)}},
    {"\x1bOd", {sc(115)}},   {"\x1b[a", {sc(72)}},    {"\x1b[b", {sc(80)}},
    {"\x1b[c", {sc(77)}},    {"\x1b[d", {sc(75)}},    {"\x1b\x1bOa", {sc(152)}},
};

// The second [ would by the general CSI rule end the sequence, so the decoder has to take one more
// byte after it. Without that, the letter would come out as typing. An unknown letter such as Z is
// swallowed with the rest.
const std::vector<Case> linux_console = {
    {"\x1b[[A", {sc(59)}}, {"\x1b[[B", {sc(60)}}, {"\x1b[[C", {sc(61)}},      {"\x1b[[D", {sc(62)}},
    {"\x1b[[E", {sc(63)}}, {"\x1b[G", {sc(76)}},  {"\x1b\x1b[[A", {sc(104)}}, {"\x1b[[Z", {}},
};

// ESC with a character behind it is Alt with that key, coded by its place on a US keyboard: 1 and
// ! both give 120. ESC ESC before a sequence is Alt with that sequence's key, but before a plain
// character it is Alt+Esc (1) and the character stands alone. Of three ESCs, the first two make
// Alt+Esc and the third opens the sequence. A UTF-8 character after ESC is dropped whole, with no
// stray bytes left over.
const std::vector<Case> alt = {
    {esc + "a", {sc(30)}},
    {esc + "A", {sc(30)}},
    {"\x1bq", {sc(16)}},
    {"\x1bp", {sc(25)}},
    {"\x1bl", {sc(38)}},
    {"\x1bz", {sc(44)}},
    {"\x1bm", {sc(50)}},
    {"\x1bX", {sc(45)}},
    {esc + "1", {sc(120)}},
    {esc + "9", {sc(128)}},
    {esc + "0", {sc(129)}},
    {"\x1b-", {sc(130)}},
    {"\x1b=", {sc(131)}},
    {"\x1b!", {sc(120)}},
    {"\x1b+", {sc(131)}},
    {"\x1b;", {sc(39)}},
    {"\x1b,", {sc(51)}},
    {"\x1b/", {sc(53)}},
    {"\x1b\\", {sc(43)}},
    {"\x1b ", {ch(' ')}},
    {"\x1b\x7f", {sc(14)}},
    {"\x1b\x08", {sc(14)}},
    {"\x1b\r", {sc(28)}},
    {"\x1b\t", {sc(165)}},
    {"\x1b\x01", {sc(30)}},
    {"\x1b\x1c", {}},
    {"\x1b\0"s, {}},
    {"\x1b\xc3\xa9", {}},
    {"\x1b\x1b[A", {sc(152)}},
    {"\x1b\x1b[1;5A", {sc(152)}},
    {"\x1b\x1b[11~", {sc(104)}},
    {"\x1b\x1b[24~", {sc(140)}},
    {"\x1b\x1b[Z", {sc(165)}},
    {"\x1b\x1bOM", {sc(166)}},
    {"\x1b\x1bx", {sc(1), ch('x')}},
    {"\x1b\x1b\x1b[A", {sc(1), sc(72)}},
    {esc + "ab", {sc(30), ch('b')}},
};

// Characters come out as their CP437 codes, and those without one, such as the euro sign, give no
// key. The last case uses octal escapes because they stop after three digits, while \xa9b would
// take the b as a hex digit.
const std::vector<Case> utf8 = {
    {"\xc3\xa9", {ch(130)}},
    {"\xc3\x87", {ch(128)}},
    {"\xc3\xbc", {ch(129)}},
    {"\xc2\xa7", {ch(21)}},
    {"\xc2\xa0", {ch(255)}},
    {"\xce\xb2", {ch(225)}},
    {"\xe2\x96\x91", {ch(176)}},
    {"\xe2\x94\x80", {ch(196)}},
    {"\xe2\x98\xba", {ch(1)}},
    {"\xe2\x8c\x82", {ch(127)}},
    {"\xe2\x82\xac", {}},
    {"\xf0\x9f\x98\x80", {}},
    {"a\303\251b", {ch('a'), ch(130), ch('b')}},
};

// The trailing x shows where the decoder stopped: it must arrive as a key, neither swallowed nor
// joined by leftovers. ESC [M takes exactly three more bytes whatever they are, so in one case ESC
// [A is mouse data and not Up. A bare ESC [ or ESC O that breaks off counts as Alt+[ (26) or Alt+O
// (24), but once a parameter has followed, the broken sequence gives nothing.
const std::vector<Case> unknown_and_broken = {
    // Consumed whole: reports, paste marks, focus, mouse, terminal strings.
    {"\x1b[200~x", {ch('x')}},
    {"\x1b[16~x", {ch('x')}},
    {"\x1b[99~x", {ch('x')}},
    {"\x1b[Ix", {ch('x')}},
    {"\x1b[Ox", {ch('x')}},
    {"\x1b[?1;2cx", {ch('x')}},
    {"\x1b[12;40Rx", {ch('x')}},
    {"\x1b[<0;10;5Mx", {ch('x')}},
    {"\x1b[<0;10;5mx", {ch('x')}},
    {"\x1b[32;10;5Mx", {ch('x')}},
    {"\x1b[M !!x", {ch('x')}},
    {"\x1b[M\x1b[Ax", {ch('x')}},
    {"\x1b[?2026;2$yx", {ch('x')}},
    {"\x1b[1;2;3Ax", {ch('x')}},
    {"\x1b[1:2Ax", {ch('x')}},
    {"\x1b[;5~x", {ch('x')}},
    {"\x1b[" + std::string(40, '1') + "~x", {ch('x')}},
    {"\x1bO" + std::string(40, '5') + "Px", {ch('x')}},
    {"\x1b]11;rgb:0000/0000/0000\x07x", {ch('x')}},
    {"\x1b]0;title\x1b\\x", {ch('x')}},
    {"\x1bP1$r0m\x1b\\x", {ch('x')}},
    {"\x1b_Gi=1;OK\x1b\\x", {ch('x')}},
    {"\x1b]0;\xc3\xa9\x9c\x07x", {ch('x')}},
    // A byte that cannot continue a sequence ends it and counts on its own.
    {"\x1b[1;5\r", {ch(13)}},
    {"\x1b[1;\x1b[B", {sc(80)}},
    {"\x1b[\r", {sc(26), ch(13)}},
    {"\x1bO\r", {sc(24), ch(13)}},
    {"\x1b]0;ti\x1b[A", {sc(72)}},
    {"\x1b]0;ti\rx", {ch(13), ch('x')}},
    {"\x1b[[\rx", {ch(13), ch('x')}},
    // Invalid UTF-8 is dropped without taking the byte after it.
    {"\xc3x", {ch('x')}},
    {"\xe2\x94x", {ch('x')}},
    {"\xf0\x9f\x98x", {ch('x')}},
    {"\xc3\x1b[A", {sc(72)}},
    {"\xc3\xc3\xa9", {ch(130)}},
    {"\x80x", {ch('x')}},
    {"\x9b"s + "A", {ch('A')}},
    {"\xc2\x9b"s + "A", {ch('A')}},
    {"\xffx", {ch('x')}},
    {"\xc0\xafx", {ch('x')}},
    {"\xe0\x80\xafx", {ch('x')}},
    {"\xed\xa0\x80x", {ch('x')}},
    {"\xf4\x90\x80\x80x", {ch('x')}},
    {"\xf8\x88\x80\x80\x80x", {ch('x')}},
};

// Cases that end in a held sequence, settled by flush_partial.
const std::vector<Case> flushed = {
    {"\x1b", {ch(27)}},    {"a\x1b", {ch('a'), ch(27)}},
    {"\x1b\x1b", {sc(1)}}, {"\x1b[", {sc(26)}},
    {"\x1bO", {sc(24)}},   {"\x1bP", {sc(25)}},
    {"\x1b]", {sc(27)}},   {"\x1b_", {sc(130)}},
    {"\x1b[1;5", {}},      {"\x1b\x1b[", {}},
    {"\x1bO5", {}},        {"\x1b[[", {}},
    {"\x1b[M!", {}},       {"\x1b]0;x", {}},
    {"\x1b]0;x\x1b", {}},  {"\xc3", {}},
    {"\xf0\x9f\x98", {}},
};

// Holds a reference, so the table must outlive the group; both have static storage here.
struct Group {
    const char* name;
    const std::vector<Case>& cases;
    // Also the expected has_partial() at the end of each input, so complete and held cases cannot
    // share a table.
    bool flush;
};

// A table takes part in the tests only once it is listed here.
const Group groups[] = {
    {"plain bytes", plain_bytes, false},
    {"CSI and SS3", csi_ss3, false},
    {"VT220", vt220, false},
    {"rxvt", rxvt, false},
    {"linux console", linux_console, false},
    {"Alt", alt, false},
    {"UTF-8", utf8, false},
    {"unknown and broken", unknown_and_broken, false},
    {"flushed", flushed, true},
};

// Feeds the pieces in order and settles the end if asked.
Keys decode(std::span<const std::string_view> pieces, bool flush, bool* partial = nullptr) {
    KeyDecoder d;
    for (auto piece : pieces) d.feed(piece);
    // Read before the flush, which settles whatever is held and would hide the answer.
    if (partial) *partial = d.has_partial();
    if (flush) d.flush_partial();
    // Holds with or without the flush: an input left incomplete in an unflushed group fails here.
    EXPECT_FALSE(d.has_partial());
    // Drained after the flush, so that keys it settles, such as 27 for a lone ESC, are included.
    return drain(d);
}

TEST(KeyDecoder, DecodesWholeInput) {
    for (const Group& g : groups) {
        for (const Case& c : g.cases) {
            SCOPED_TRACE(std::string(g.name) + ": " + shown(c.in));
            bool partial = false;
            const std::string_view whole[] = {c.in};
            const Keys keys = decode(whole, g.flush, &partial);
            EXPECT_EQ(shown(keys), shown(c.out));
            EXPECT_EQ(partial, g.flush) << "held sequence after the input";
        }
    }
}

TEST(KeyDecoder, SplitInputDecodesLikeWholeInput) {
    for (const Group& g : groups) {
        for (const Case& c : g.cases) {
            const std::string_view in = c.in;
            // Runs from 1 to size - 1, so neither piece is empty. ESC [A is cut as ESC | [A and as
            // ESC [ | A; a decoder that settled ESC at the end of a feed would fail the first.
            // One-byte inputs have no cut and are covered by the run below.
            for (std::size_t cut = 1; cut < in.size(); ++cut) {
                SCOPED_TRACE(std::string(g.name) + ": " + shown(in.substr(0, cut)) + " | " +
                             shown(in.substr(cut)));
                const std::string_view pieces[] = {in.substr(0, cut), in.substr(cut)};
                EXPECT_EQ(shown(decode(pieces, g.flush)), shown(c.out));
            }
            SCOPED_TRACE(std::string(g.name) + ": byte by byte " + shown(in));
            std::vector<std::string_view> bytes;
            // The views point into c.in, which outlives them, so nothing is copied.
            for (std::size_t i = 0; i < in.size(); ++i) bytes.push_back(in.substr(i, 1));
            EXPECT_EQ(shown(decode(bytes, g.flush)), shown(c.out));
        }
    }
}

TEST(KeyDecoder, HoldsIncompleteSequenceUntilMoreBytesOrFlush) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_TRUE(d.has_partial());
    EXPECT_FALSE(d.next_key());
    d.feed("[1;5");
    EXPECT_TRUE(d.has_partial());
    EXPECT_FALSE(d.next_key());
    // The C completes ESC [1;5C, Ctrl+Right (116), from three feeds, and the z in the same feed
    // must follow as its own key.
    d.feed("Cz");
    EXPECT_FALSE(d.has_partial());
    EXPECT_EQ(shown(drain(d)), shown(Keys{sc(116), ch('z')}));

    // Once flushed, the rest of what looked like a sequence is typing.
    d.feed("\x1b");
    d.flush_partial();
    d.feed("[A");
    EXPECT_EQ(shown(drain(d)), shown(Keys{ch(27), ch('['), ch('A')}));

    // Flushing with nothing held does nothing.
    d.flush_partial();
    EXPECT_FALSE(d.next_key());
}

// Both an escape sequence and a UTF-8 character are split over feeds here, and nothing is drained
// until the end, so the decoder must queue finished keys while it holds an unfinished one.
TEST(KeyDecoder, KeysComeOutOldestFirstAcrossFeeds) {
    KeyDecoder d;
    d.feed("a\x1b[");
    d.feed("Ab\xc3");
    d.feed("\xa9");
    EXPECT_EQ(shown(drain(d)), shown(Keys{ch('a'), sc(72), ch('b'), ch(130)}));
}

TEST(KeyDecoder, EveryGlyphTypedComesBackAsItsCode) {
    // The counter is an int because a std::uint8_t would wrap to 0 before reaching 256 and the
    // loop would not end.
    for (int code = 1; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const std::string_view glyph = cp437_utf8(c);
        if (glyph.size() == 1) continue;  // ASCII: the byte is its own key
        KeyDecoder d;
        d.feed(glyph);
        // Ties the glyph table to the decoder's reverse lookup: code 130 goes out as C3 A9 and
        // must come back as 130. Low codes count too, such as 1, whose glyph is a multi-byte face
        // and not a control byte.
        EXPECT_EQ(shown(drain(d)), shown(Keys{ch(code)})) << "code " << code;
    }
}

TEST(PollKeyAccepts, CharactersAndScanCodes) {
    // Hides the file-level Case within this test.
    struct Case {
        Key key;
        bool accepted;
    };
    // Most values sit in pairs on either side of a change, so a range off by one shows up: scan
    // codes 25 and 30 are taken while 26 and 29 are not, and character 253 is refused between 252
    // and 254. A default Key is refused as well.
    const Case cases[] = {
        {Key(), false},  {ch(0), false},   {ch(1), true},    {ch(13), true},   {ch(27), true},
        {ch(252), true}, {ch(253), false}, {ch(254), true},  {ch(255), true},  {sc(0), false},
        {sc(1), false},  {sc(2), false},   {sc(3), true},    {sc(4), false},   {sc(14), false},
        {sc(15), true},  {sc(25), true},   {sc(26), false},  {sc(29), false},  {sc(30), true},
        {sc(38), true},  {sc(39), false},  {sc(43), false},  {sc(44), true},   {sc(50), true},
        {sc(51), false}, {sc(58), false},  {sc(59), true},   {sc(68), true},   {sc(69), false},
        {sc(70), false}, {sc(71), true},   {sc(73), true},   {sc(74), false},  {sc(75), true},
        {sc(76), false}, {sc(77), true},   {sc(78), false},  {sc(79), true},   {sc(83), true},
        {sc(133), true}, {sc(140), true},  {sc(141), false}, {sc(152), false}, {sc(255), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(poll_key_accepts(c.key), c.accepted) << testing::shown(c.key);
    }
}

}  // namespace
}  // namespace qav
