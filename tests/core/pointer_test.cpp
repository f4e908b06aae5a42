/*
 * Follows mouse input from report bytes to the keys a click types. The first tests hand SGR
 * reports to the parser alone, then to a KeyDecoder mixed with typed digits, where keys and
 * reports must come out through separate calls. The later tests drive PointerClicks with presses
 * and releases over a set of targets and compare what each release returns. Within a click case
 * the steps share one PointerClicks, so their order and times decide the outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/keys/pointer_click.h"
#include "core/terminal/key_decoder.h"
#include "core/terminal/pointer_report.h"

namespace qav {
namespace {

// The parameters as they follow CSI, and the final byte.
struct ReportCase {
    // Includes the leading "<"; the same numbers without it must be refused.
    std::string parameters;
    char final_byte;
    std::optional<PointerReport> out;
};

// The first field is a sum: 4 and 16 are modifiers, so they leave button 0 and set modified, while
// 32 marks motion, which makes 35 motion (32) plus no button (3). Column precedes row in the
// report.
TEST(SgrPointerReport, ReadsPressesAndReleasesOnly) {
    const std::vector<ReportCase> cases = {
        {"<0;12;20", 'M', PointerReport{true, 0, false, 12, 20}},
        {"<0;12;20", 'm', PointerReport{false, 0, false, 12, 20}},
        {"<2;1;1", 'M', PointerReport{true, 2, false, 1, 1}},
        {"<4;80;25", 'M', PointerReport{true, 0, true, 80, 25}},      // Shift held
        {"<16;300;90", 'm', PointerReport{false, 0, true, 300, 90}},  // Ctrl, past the screen
        {"<32;5;5", 'M', std::nullopt},                               // a move with the button down
        {"<35;5;5", 'M', std::nullopt},                               // a move without one
        {"<64;5;5", 'M', std::nullopt},                               // the wheel
        {"<3;5;5", 'm', std::nullopt},
        {"<0;0;5", 'M', std::nullopt},
        {"<0;5", 'M', std::nullopt},
        {"<0;5;5;5", 'M', std::nullopt},
        {"<0;;5", 'M', std::nullopt},
        {"<0;5;5", 'H', std::nullopt},
        {"0;5;5", 'M', std::nullopt},
        {"<", 'M', std::nullopt},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.parameters + c.final_byte);
        const auto r =
            read_sgr_pointer_report(c.parameters, static_cast<unsigned char>(c.final_byte));
        // Stops on a mismatch, so past the next line both optionals hold a value and can be
        // dereferenced.
        ASSERT_EQ(r.has_value(), c.out.has_value());
        if (!r) continue;
        EXPECT_EQ(r->press, c.out->press);
        EXPECT_EQ(r->button, c.out->button);
        EXPECT_EQ(r->modified, c.out->modified);
        EXPECT_EQ(r->column, c.out->column);
        EXPECT_EQ(r->row, c.out->row);
    }
}

// Drains the decoder. A key that is no character shows as '?', so a report mistaken for a key
// would spoil the expected string.
std::string keys_of(KeyDecoder& d) {
    std::string out;
    while (auto k = d.next_key()) out += static_cast<char>(k->is_character() ? k->code() : '?');
    return out;
}

// Reports are input the decoder frames like any sequence, but none of them becomes a key,
// whatever it says and however its bytes are cut.
TEST(SgrPointerReport, NeverBecomesKeys) {
    const std::string input = "1\x1b[<0;12;20M2\x1b[<0;12;20m\x1b[<64;1;1M\x1b[<35;9;9M3";
    // Both ends are included: at cut 0 and at the full size one feed is empty and the other
    // carries the whole input.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        SCOPED_TRACE(cut);
        KeyDecoder d;
        d.feed(input.substr(0, cut));
        d.feed(input.substr(cut));
        EXPECT_EQ(keys_of(d), "123");
        EXPECT_FALSE(d.has_partial());
        // Reports wait while the keys are drained, and come out in the order they arrived.
        const auto press = d.next_pointer_report();
        const auto release = d.next_pointer_report();
        ASSERT_TRUE(press && release);
        EXPECT_TRUE(press->press);
        EXPECT_FALSE(release->press);
        EXPECT_EQ(release->column, 12);
        EXPECT_EQ(release->row, 20);
        EXPECT_FALSE(d.next_pointer_report());  // the wheel and the move are dropped
    }
}

TEST(SgrPointerReport, ClassicReportStaysDropped) {
    KeyDecoder d;
    // In the classic form three bytes follow CSI M, here a space and two exclamation marks. They
    // must be swallowed with it, leaving only the x as typing.
    d.feed("\x1b[M !!x");
    EXPECT_EQ(keys_of(d), "x");
    EXPECT_FALSE(d.next_pointer_report());
}

PointerTargets menu_targets() {
    PointerTargets t;
    // Each entry is row, first column, last column, number. Both columns are inclusive: on row 18,
    // column 24 belongs to entry 1 and column 25 to entry 11. Row 27 lies below the 25-row screen.
    t.entries = {{18, 2, 24, 1}, {18, 25, 47, 11}, {19, 1, 24, 2}, {27, 1, 9, 30}};
    return t;
}

struct Step {
    bool press;
    int row, column;
    // Only a press passes its time on; for a release it serves the failure message alone.
    int time_ms;
    std::string typed;  // what the step types
};

struct ClickCase {
    const char* what;
    bool any_key;
    std::vector<Step> steps;
};

// A click types at its release, and only if press and release fall on the same entry, except at an
// any-key wait. A second press 200 ms after the first types nothing more, one after 600 ms counts
// anew.
TEST(PointerClicks, OneRuleForEveryClick) {
    const std::vector<ClickCase> cases = {
        {"a click on an entry types its number and Enter",
         false,
         {{true, 18, 30, 0, ""}, {false, 18, 47, 50, "11\r"}}},
        {"the first column and the last belong to the entry",
         false,
         {{true, 18, 2, 0, ""},
          {false, 18, 2, 10, "1\r"},
          {true, 18, 25, 900, ""},
          {false, 18, 25, 910, "11\r"}}},
        {"beside an entry nothing", false, {{true, 18, 1, 0, ""}, {false, 18, 1, 10, ""}}},
        {"a row with no entry", false, {{true, 20, 5, 0, ""}, {false, 20, 5, 10, ""}}},
        {"a drag from one entry to another is no click",
         false,
         {{true, 18, 5, 0, ""}, {false, 19, 5, 10, ""}}},
        {"a release without a press", false, {{false, 18, 5, 0, ""}}},
        {"a double click acts once",
         false,
         {{true, 19, 5, 0, ""},
          {false, 19, 5, 80, "2\r"},
          {true, 19, 5, 200, ""},
          {false, 19, 5, 260, ""}}},
        {"a triple click too",
         false,
         {{true, 19, 5, 0, ""},
          {false, 19, 5, 80, "2\r"},
          {true, 19, 5, 200, ""},
          {false, 19, 5, 260, ""},
          {true, 19, 5, 450, ""},
          {false, 19, 5, 500, ""}}},
        {"two clicks far enough apart are two",
         false,
         {{true, 19, 5, 0, ""},
          {false, 19, 5, 80, "2\r"},
          {true, 19, 5, 600, ""},
          {false, 19, 5, 650, "2\r"}}},
        {"an entry off the screen is never hit",
         false,
         {{true, 27, 5, 0, ""}, {false, 27, 5, 10, ""}}},
        {"at an any-key wait a click anywhere is that key",
         true,
         {{true, 1, 1, 0, ""}, {false, 25, 80, 10, "\r"}}},
        {"and a double click there is one key",
         true,
         {{true, 3, 3, 0, ""},
          {false, 3, 3, 50, "\r"},
          {true, 3, 3, 150, ""},
          {false, 3, 3, 200, ""}}},
        {"but off the screen nothing", true, {{true, 26, 1, 0, ""}, {false, 26, 1, 10, ""}}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, since every case starts at 0 ms and an earlier click would
        // otherwise count towards a double click.
        PointerClicks clicks;
        PointerTargets targets = menu_targets();
        targets.any_key = c.any_key;
        clicks.set_targets(targets);
        for (const Step& s : c.steps) {
            // Stays empty for a press, so a press step must expect an empty string.
            std::string typed;
            if (s.press) {
                clicks.press(s.row, s.column, s.time_ms);
            } else {
                typed = clicks.release(s.row, s.column);
            }
            EXPECT_EQ(typed, s.typed) << "at " << s.time_ms << " ms";
        }
    }
}

TEST(PointerClicks, HostsDoubleClickAndForgottenPressDoNothing) {
    PointerClicks clicks;
    clicks.set_targets(menu_targets());
    // The last argument marks the press as a double click, which silences it though no click came
    // before.
    clicks.press(18, 5, 0, true);
    EXPECT_EQ(clicks.release(18, 5), "");
    // Ten seconds on, so that the silence comes from forget and not from a double click.
    clicks.press(18, 5, 10'000);
    clicks.forget();
    EXPECT_EQ(clicks.release(18, 5), "");
    // Targets that change while the button is down: the click is on what was pressed.
    clicks.press(19, 5, 20'000);
    PointerTargets any;
    any.any_key = true;
    // Any-key targets would give Enter for a click begun under them; this press began on entry 2,
    // so neither "2" nor Enter may come.
    clicks.set_targets(any);
    EXPECT_EQ(clicks.release(19, 5), "");
}

}  // namespace
}  // namespace qav
