#include "core/keys/key_record.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/terminal/key_decoder.h"
#include "tests/support/keys.h"

namespace qav {
namespace {

using testing::ch;
using testing::sc;
using namespace key_state;

constexpr std::uint32_t left_ctrl_ = left_ctrl;
constexpr std::uint32_t alt_gr = right_alt | left_ctrl;

// A key press as a console reports it: virtual key, scan code, character, state.
KeyRecord press(std::uint16_t vk, std::uint16_t scan, char16_t c, std::uint32_t state = 0) {
    KeyRecord r;
    r.virtual_key = vk;
    r.scan_code = scan;
    r.character = c;
    r.control_state = state;
    return r;
}

KeyRecord release(KeyRecord r) {
    r.key_down = false;
    return r;
}

std::vector<Key> decode(std::initializer_list<KeyRecord> records) {
    KeyRecordDecoder decoder;
    for (const KeyRecord& r : records) decoder.feed(r);
    std::vector<Key> keys;
    while (const auto key = decoder.next_key()) keys.push_back(*key);
    return keys;
}

struct Case {
    const char* what;
    KeyRecord record;
    std::vector<Key> want;  // empty: the press gives no key
};

// Virtual keys and scan codes as a US keyboard reports them.
const Case cases[] = {
    // Characters, with Shift and Caps Lock as the layout applies them.
    {"a", press(0x41, 0x1E, u'a'), {ch('a')}},
    {"Shift+a", press(0x41, 0x1E, u'A', shift), {ch('A')}},
    {"Caps Lock a", press(0x41, 0x1E, u'A', caps_lock), {ch('A')}},
    {"Shift+1", press(0x31, 0x02, u'!', shift), {ch('!')}},
    {"space", press(0x20, 0x39, u' '), {ch(' ')}},
    {"e acute (cp437 130)", press(0xDE, 0x28, u'\u00E9'), {ch(130)}},
    {"a glyph cp437 lacks", press(0x41, 0x1E, u'\u0101'), {}},
    {"a dead key", press(0xDE, 0x28, 0), {}},
    {"a pasted character (no key)", press(0xE7, 0, u'\u00FC'), {ch(129)}},
    {"a character without key or scan", press(0, 0, u'x'), {ch('x')}},

    // Ctrl with letters gives the control codes; Ctrl+C is a key like the others.
    {"Ctrl+A", press(0x41, 0x1E, 1, left_ctrl_), {ch(1)}},
    {"Ctrl+C", press(0x43, 0x2E, 3, left_ctrl_), {ch(3)}},
    {"right Ctrl+Z", press(0x5A, 0x2C, 26, right_ctrl), {ch(26)}},
    {"Ctrl+Shift+T", press(0x54, 0x14, 20, left_ctrl_ | shift), {ch(20)}},
    {"Ctrl+T, no character given", press(0x54, 0x14, 0, left_ctrl_), {ch(20)}},
    {"Ctrl+[", press(0xDB, 0x1A, 27, left_ctrl_), {ch(27)}},
    {"Ctrl+\\", press(0xDC, 0x2B, 28, left_ctrl_), {ch(28)}},
    {"Ctrl+]", press(0xDD, 0x1B, 29, left_ctrl_), {ch(29)}},
    {"Ctrl+2", press(0x32, 0x03, 0, left_ctrl_), {sc(3)}},
    {"Ctrl+6", press(0x36, 0x07, 0, left_ctrl_), {ch(30)}},
    {"Ctrl+-", press(0xBD, 0x0C, 0, left_ctrl_), {ch(31)}},
    {"Ctrl+1 (no PC key)", press(0x31, 0x02, 0, left_ctrl_), {}},
    {"Ctrl+Enter", press(0x0D, 0x1C, 10, left_ctrl_), {ch(10)}},
    {"Ctrl+Backspace", press(0x08, 0x0E, 127, left_ctrl_), {ch(127)}},

    // AltGr (right Alt with left Ctrl) and Ctrl+Alt type the layout's character.
    {"AltGr+Q on a German layout", press(0x51, 0x10, u'@', alt_gr), {ch('@')}},
    {"AltGr+E: euro sign, not in cp437", press(0x45, 0x12, u'\u20AC', alt_gr), {}},
    {"Ctrl+Alt+2 on a German layout",
     press(0x32, 0x03, u'\u00B2', left_ctrl_ | left_alt),
     {ch(253)}},
    {"AltGr with a key the layout gives nothing", press(0x51, 0x10, 0, alt_gr), {sc(16)}},

    // Alt with letters, digits and - = by key position, whatever the layout types there.
    {"Alt+Q", press(0x51, 0x10, u'q', left_alt), {sc(16)}},
    {"Alt+A on AZERTY (the Q position)", press(0x41, 0x10, u'a', left_alt), {sc(16)}},
    {"Alt+Shift+M", press(0x4D, 0x32, u'M', left_alt | shift), {sc(50)}},
    {"right Alt alone (US layout)+L", press(0x4C, 0x26, u'l', right_alt), {sc(38)}},
    {"Alt+1", press(0x31, 0x02, u'1', left_alt), {sc(120)}},
    {"Alt+0", press(0x30, 0x0B, u'0', left_alt), {sc(129)}},
    {"Alt+-", press(0xBD, 0x0C, u'-', left_alt), {sc(130)}},
    {"Alt+=", press(0xBB, 0x0D, u'=', left_alt), {sc(131)}},
    {"Alt+[", press(0xDB, 0x1A, u'[', left_alt), {sc(26)}},
    {"Alt+space", press(0x20, 0x39, u' ', left_alt), {ch(' ')}},
    {"Alt+Esc", press(0x1B, 0x01, 27, left_alt), {sc(1)}},
    {"Alt+Backspace", press(0x08, 0x0E, 8, left_alt), {sc(14)}},
    {"Alt+Enter", press(0x0D, 0x1C, 13, left_alt), {sc(28)}},
    {"Alt+Tab", press(0x09, 0x0F, 9, left_alt), {sc(165)}},

    // Enter, Tab, Esc, Backspace.
    {"Enter", press(0x0D, 0x1C, 13), {ch(13)}},
    {"keypad Enter", press(0x0D, 0x1C, 13, enhanced), {ch(13)}},
    {"Alt+keypad Enter", press(0x0D, 0x1C, 13, enhanced | left_alt), {sc(166)}},
    {"Tab", press(0x09, 0x0F, 9), {ch(9)}},
    {"Shift+Tab (the console gives a tab character)", press(0x09, 0x0F, 9, shift), {sc(15)}},
    {"Ctrl+Tab", press(0x09, 0x0F, 9, left_ctrl_), {sc(148)}},
    {"Esc", press(0x1B, 0x01, 27), {ch(27)}},
    {"Backspace", press(0x08, 0x0E, 8), {ch(8)}},

    // Function keys with Shift, Ctrl and Alt.
    {"F1", press(0x70, 0x3B, 0), {sc(59)}},
    {"F10", press(0x79, 0x44, 0), {sc(68)}},
    {"Shift+F1", press(0x70, 0x3B, 0, shift), {sc(84)}},
    {"Ctrl+F5", press(0x74, 0x3F, 0, left_ctrl_), {sc(98)}},
    {"Alt+F10", press(0x79, 0x44, 0, left_alt), {sc(113)}},
    {"F11", press(0x7A, 0x57, 0), {sc(133)}},
    {"F12", press(0x7B, 0x58, 0), {sc(134)}},
    {"Shift+F12", press(0x7B, 0x58, 0, shift), {sc(136)}},
    {"Ctrl+F11", press(0x7A, 0x57, 0, left_ctrl_), {sc(137)}},
    {"Alt+F12", press(0x7B, 0x58, 0, left_alt), {sc(140)}},
    {"Ctrl+Alt+F1: Alt wins, as on the PC", press(0x70, 0x3B, 0, left_ctrl_ | left_alt), {sc(104)}},

    // The cursor block (enhanced) gives what its twins on the pad give, Shift or not.
    {"Up", press(0x26, 0x48, 0, enhanced), {sc(72)}},
    {"Shift+Up", press(0x26, 0x48, 0, enhanced | shift), {sc(72)}},
    {"Home", press(0x24, 0x47, 0, enhanced), {sc(71)}},
    {"Del", press(0x2E, 0x53, 0, enhanced), {sc(83)}},
    {"Ins", press(0x2D, 0x52, 0, enhanced), {sc(82)}},
    {"Ctrl+Left", press(0x25, 0x4B, 0, enhanced | left_ctrl_), {sc(115)}},
    {"Ctrl+Left without the enhanced flag", press(0x25, 0x4B, 0, left_ctrl_), {sc(115)}},
    {"Ctrl+Right", press(0x27, 0x4D, 0, enhanced | right_ctrl), {sc(116)}},
    {"Ctrl+End", press(0x23, 0x4F, 0, enhanced | left_ctrl_), {sc(117)}},
    {"Ctrl+PgDn", press(0x22, 0x51, 0, enhanced | left_ctrl_), {sc(118)}},
    {"Ctrl+Home", press(0x24, 0x47, 0, enhanced | left_ctrl_), {sc(119)}},
    {"Ctrl+PgUp", press(0x21, 0x49, 0, enhanced | left_ctrl_), {sc(132)}},
    {"Ctrl+Up", press(0x26, 0x48, 0, enhanced | left_ctrl_), {sc(141)}},
    {"Alt+Home", press(0x24, 0x47, 0, enhanced | left_alt), {sc(151)}},
    {"Alt+Del", press(0x2E, 0x53, 0, enhanced | left_alt), {sc(163)}},

    // The numeric pad: digits with Num Lock, cursor keys without; Alt types a code on it.
    {"keypad 7, Num Lock on", press(0x67, 0x47, u'7', num_lock), {ch('7')}},
    {"keypad 7, Num Lock off", press(0x24, 0x47, 0), {sc(71)}},
    {"keypad 5, Num Lock off", press(0x0C, 0x4C, 0), {sc(76)}},
    {"keypad point as a comma", press(0x6E, 0x53, u',', num_lock), {ch(',')}},
    {"Shift+keypad 8, Num Lock on", press(0x26, 0x48, 0, num_lock | shift), {sc(72)}},
    {"Ctrl+keypad 4, Num Lock on", press(0x64, 0x4B, 0, num_lock | left_ctrl_), {sc(115)}},
    {"Alt+keypad 6 (a code being typed)", press(0x66, 0x4D, 0, num_lock | left_alt), {}},
    {"keypad -", press(0x6D, 0x4A, u'-'), {ch('-')}},
    {"keypad +", press(0x6B, 0x4E, u'+'), {ch('+')}},
    {"keypad *", press(0x6A, 0x37, u'*'), {ch('*')}},
    {"keypad /", press(0x6F, 0x35, u'/', enhanced), {ch('/')}},
    {"main /", press(0xBF, 0x35, u'/'), {ch('/')}},
    {"Ctrl+keypad -", press(0x6D, 0x4A, 0, left_ctrl_), {sc(142)}},
    {"Ctrl+Print Screen", press(0x2C, 0x37, 0, enhanced | left_ctrl_), {sc(114)}},

    // Alt let go after a code typed on the pad gives that character; 224 and 240 are lost,
    // as they were on the PC. Other releases give nothing.
    {"Alt released after Alt+130", release(press(0x12, 0x38, u'\u00E9')), {ch(130)}},
    {"Alt released after Alt+224", release(press(0x12, 0x38, u'\u03B1')), {}},
    {"Alt released after Alt+240", release(press(0x12, 0x38, u'\u2261')), {}},
    {"Alt released with nothing typed", release(press(0x12, 0x38, 0)), {}},
    {"a released", release(press(0x41, 0x1E, u'a')), {}},

    // Keys that give nothing alone.
    {"Shift", press(0x10, 0x2A, 0, shift), {}},
    {"right Shift", press(0x10, 0x36, 0, shift), {}},
    {"Ctrl", press(0x11, 0x1D, 0, left_ctrl_), {}},
    {"Alt", press(0x12, 0x38, 0, left_alt), {}},
    {"Caps Lock", press(0x14, 0x3A, 0), {}},
    {"Num Lock", press(0x90, 0x45, 0, enhanced), {}},
    {"Scroll Lock", press(0x91, 0x46, 0), {}},
    {"Windows key", press(0x5B, 0x5B, 0, enhanced), {}},
    {"Menu key", press(0x5D, 0x5D, 0, enhanced), {}},

    // Ctrl+Break, as the PC's buffer holds it: code 0, scan code 0.
    {"Ctrl+Break", press(0x03, 0x46, 0, enhanced | left_ctrl_), {ctrl_break_key}},
};

TEST(KeyRecord, TranslatesEachPressAsThePcKeyboardWould) {
    for (const Case& c : cases) {
        EXPECT_EQ(decode({c.record}), c.want) << c.what;
    }
}

TEST(KeyRecord, CtrlBreakIsDroppedByPollKeyAndTakenByNothingElse) {
    EXPECT_FALSE(poll_key_accepts(ctrl_break_key));
    EXPECT_EQ(ctrl_break_key, sc(0));
}

TEST(KeyRecord, RepeatCountGivesThatManyKeys) {
    KeyRecord held = press(0x41, 0x1E, u'a');
    held.repeat_count = 3;
    EXPECT_EQ(decode({held}), (std::vector<Key>{ch('a'), ch('a'), ch('a')}));
    KeyRecord arrows = press(0x28, 0x50, 0, enhanced);
    arrows.repeat_count = 2;
    EXPECT_EQ(decode({arrows}), (std::vector<Key>{sc(80), sc(80)}));
    KeyRecord zero = press(0x42, 0x30, u'b');
    zero.repeat_count = 0;  // some consoles send 0 for a single press
    EXPECT_EQ(decode({zero}), (std::vector<Key>{ch('b')}));
}

TEST(KeyRecord, SurrogatePairsAreOneCharacterAndStrayHalvesNone) {
    // U+1F600 is not in code page 437: the pair gives nothing, and neither half leaks out as
    // a key of its own; the keys around it come through.
    const KeyRecord high = press(0xE7, 0, u'\xD83D');
    const KeyRecord low = press(0xE7, 0, u'\xDE00');
    EXPECT_EQ(decode({press(0x41, 0x1E, u'a'), high, release(high), low, release(low),
                      press(0x42, 0x30, u'b')}),
              (std::vector<Key>{ch('a'), ch('b')}));
    EXPECT_EQ(decode({low}), std::vector<Key>{});
    EXPECT_EQ(decode({high, press(0x42, 0x30, u'b'), low}), (std::vector<Key>{ch('b')}));
    // A pasted pair arrives as Alt releases too.
    EXPECT_EQ(
        decode({release(press(0x12, 0x38, u'\xD83D')), release(press(0x12, 0x38, u'\xDE00'))}),
        std::vector<Key>{});
}

}  // namespace
}  // namespace qav
