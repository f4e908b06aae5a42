#include "core/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/terminal/key_decoder.h"
#include "tests/support/keys.h"

namespace qav {
namespace {

using testing::ch;
using testing::sc;

ScreenAbilities described(ColourDepth colours, bool cursor_shape) {
    ScreenAbilities a;
    a.colours = colours;
    a.cursor_shape = cursor_shape;
    return a;
}

// What each description leaves in doubt, and the questions that asks: each one only where it is
// in doubt, DA1 last, and the 24-bit colour set for the question undone before anything else.
TEST(TerminalQuestions, AskWhatTheDescriptionLeavesInDoubt) {
    struct Case {
        const char* name;
        ScreenAbilities abilities;
        TerminalDoubts doubts;
        std::string questions;
    };
    const std::string palette = "\x1b]4;255;?\x07";
    const std::string direct = "\x1b[38:2::170:85:0m\x1bP$qm\x1b\\\x1b[0m\x1bP+q524742\x1b\\";
    const std::string shape = "\x1bP$q q\x1b\\";
    const std::string fence = "\x1b[c";
    const Case cases[] = {
        {"xterm's 8 colours",
         described(ColourDepth::Eight, true),
         {true, true, false},
         palette + direct + fence},
        {"mlterm: 8, no Ss",
         described(ColourDepth::Eight, false),
         {true, true, true},
         palette + direct + shape + fence},
        {"xterm-256color",
         described(ColourDepth::Palette256, true),
         {false, true, false},
         direct + fence},
        {"24-bit without Ss",
         described(ColourDepth::Direct, false),
         {false, false, true},
         shape + fence},
        {"all said", described(ColourDepth::Direct, true), {}, ""},
        {"no colour", described(ColourDepth::Monochrome, true), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalDoubts d = doubts_of(c.abilities);
        EXPECT_EQ(d, c.doubts);
        EXPECT_EQ(terminal_questions(d), c.questions);
    }
}

const std::string osc_palette = "\x1b]4;255;rgb:eeee/eeee/eeee\x07";

struct Answered {
    ScreenAbilities abilities;
    bool fence = false;
};

// The replies fed to a decoder as a terminal sends them, as one read or byte by byte.
Answered answers_of(const ScreenAbilities& start, std::string_view replies, bool byte_by_byte) {
    TerminalAnswers answers(doubts_of(start));
    answers.sent();
    KeyDecoder decoder;
    decoder.answer_to(&answers);
    if (byte_by_byte) {
        for (char c : replies) decoder.feed(std::string_view(&c, 1));
    } else {
        decoder.feed(replies);
    }
    EXPECT_FALSE(decoder.next_key()) << "a reply read as a key";
    return {answers.raised(start), answers.fence_seen()};
}

// The answers measured in each terminal, each query followed by the DA1 fence: what they raise.
TEST(TerminalAnswers, RaiseWhatEachTerminalConfirms) {
    struct Case {
        const char* terminal;
        ScreenAbilities start;
        std::string replies;
        ColourDepth colours;
        bool cursor_shape;
        std::string cursor_reset;
        bool fence = true;
    };
    const Case cases[] = {
        {"xterm 379 as TERM=xterm", described(ColourDepth::Eight, true),
         "\x1b]4;255;rgb:eeee/eeee/eeee\x07"
         "\x1bP1$r0;38:2::170:85:0m\x1b\\"
         "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
         ColourDepth::Direct, true, ""},
        {"pterm", described(ColourDepth::Eight, false), "\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1b[?6c",
         ColourDepth::Palette256, false, ""},
        {"mlterm 3.9", described(ColourDepth::Eight, false),
         "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\"
         "\x1bP1$r0m\x1b\\"
         "\x1bP0+r524742\x1b\\"
         "\x1bP1$r2 q\x1b\\"
         "\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
         ColourDepth::Palette256, true, "\x1b[2 q"},
        {"24-bit said by the terminal's description", described(ColourDepth::Palette256, true),
         "\x1bP1$r0m\x1b\\\x1bP1+r524742=38\x1b\\\x1b[?62c", ColourDepth::Direct, true, ""},
        {"24-bit as semicolons", described(ColourDepth::Palette256, true),
         "\x1bP1$r0;38;2;170;85;0m\x1b\\\x1b[?62c", ColourDepth::Direct, true, ""},
        {"the nearest palette entry is not 24-bit", described(ColourDepth::Palette256, true),
         "\x1bP1$r0;38:5:130m\x1b\\\x1b[?62c", ColourDepth::Palette256, true, ""},
        {"refused, and another colour asked", described(ColourDepth::Eight, false),
         "\x1b]4;25;rgb:0000/5f5f/afaf\x07\x1bP0$r\x1b\\\x1b[?1;2c", ColourDepth::Eight, false, ""},
        {"DA2 is no fence", described(ColourDepth::Eight, true), "\x1b[>0;136;0c",
         ColourDepth::Eight, true, "", false},
    };
    for (const Case& c : cases) {
        for (const bool byte_by_byte : {false, true}) {
            SCOPED_TRACE(std::string(c.terminal) + (byte_by_byte ? ", byte by byte" : ""));
            const Answered a = answers_of(c.start, c.replies, byte_by_byte);
            EXPECT_EQ(a.fence, c.fence);
            if (!a.fence) continue;
            EXPECT_EQ(a.abilities.colours, c.colours);
            EXPECT_EQ(a.abilities.cursor_shape, c.cursor_shape);
            EXPECT_EQ(a.abilities.cursor_shape_reset, c.cursor_reset);
        }
    }
}

// COLORTERM's 24-bit colour counts once the palette is confirmed, as with a 256-colour
// description; on its own it does not, nor where the terminal's attributes came back without
// the colour (mlterm's, which shows it from its palette).
TEST(TerminalAnswers, ClaimedDirectColourCountsWithThePalette) {
    const ScreenAbilities start = described(ColourDepth::Eight, true);
    struct Case {
        std::string replies;
        ColourDepth colours;
    };
    const Case cases[] = {
        {"\x1b[?6c", ColourDepth::Eight},
        {osc_palette + "\x1b[?6c", ColourDepth::Direct},
        {osc_palette + "\x1bP1$r0m\x1b\\\x1b[?63c", ColourDepth::Palette256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.replies));
        TerminalAnswers answers(doubts_of(start), true);
        answers.sent();
        KeyDecoder decoder;
        decoder.answer_to(&answers);
        decoder.feed(c.replies);
        EXPECT_EQ(answers.raised(start).colours, c.colours);
    }
}

// Only what was asked is raised: a reply that was not asked for (another program's question
// answered late) does not make a terminal more than its description.
TEST(TerminalAnswers, WhatWasNotAskedIsNotRaised) {
    const ScreenAbilities start = described(ColourDepth::Palette256, true);
    const Answered a = answers_of(start, "\x1bP1$r2 q\x1b\\\x1b[?62c", false);
    EXPECT_EQ(a.abilities, start);
}

// Replies among typed keys, split anywhere: the keys come out as typed, the reply as an
// answer, and nothing of it as typing. A lone Esc keeps its meaning.
TEST(TerminalAnswers, RepliesAmongKeysAreNeverTyping) {
    const std::string typed_around =
        "1\x1b]4;255;rgb:eeee/eeee/eeee\x07"
        "2\x1b[A3\x1b[?6c\r";
    const std::vector<Key> keys = {ch('1'), ch('2'), sc(72), ch('3'), ch('\r')};
    for (std::size_t cut = 0; cut <= typed_around.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TerminalAnswers answers(doubts_of(described(ColourDepth::Eight, true)));
        answers.sent();
        KeyDecoder decoder;
        decoder.answer_to(&answers);
        decoder.feed(std::string_view(typed_around).substr(0, cut));
        decoder.feed(std::string_view(typed_around).substr(cut));
        std::vector<Key> out;
        while (auto k = decoder.next_key()) out.push_back(*k);
        EXPECT_EQ(out, keys);
        EXPECT_TRUE(answers.fence_seen());
        EXPECT_EQ(answers.raised(described(ColourDepth::Eight, true)).colours,
                  ColourDepth::Palette256);
    }
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_TRUE(decoder.has_partial());
    EXPECT_FALSE(decoder.has_partial_reply());
    decoder.flush_partial();
    EXPECT_EQ(decoder.next_key(), ch(27));
    // Held replies are known for what they are, so that a pause inside one is waited out.
    for (std::string_view start : {"\x1b[?6", "\x1b]4;2", "\x1bP1$", "\x1bP1$r0m\x1b"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(start)));
        KeyDecoder d;
        d.feed(start);
        EXPECT_TRUE(d.has_partial_reply());
    }
    for (std::string_view start : {"\x1b", "\x1b[", "\x1b[1;5", "\x1b]", "\x1b[<0;1"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(start)));
        KeyDecoder d;
        d.feed(start);
        EXPECT_FALSE(d.has_partial_reply());
    }
}

}  // namespace
}  // namespace qav
