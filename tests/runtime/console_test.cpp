#include "runtime/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/keys/key_record.h"
#include "runtime/console_core.h"
#include "runtime/number_entry.h"
#include "runtime/program_control.h"
#include "runtime/transcript_output.h"
#include "tests/support/scripted_host.h"

namespace qav {
namespace {

using testing::run_program_on;
using testing::ScriptedHost;

// A terminal that hangs up without a signal must end the program, not leave it polling a
// descriptor that is always readable.
TEST(Console, HungUpTerminalEndsEveryKindOfWait) {
    ScriptedHost footer;
    footer.hung_up = true;
    footer.type_ahead("x");
    EXPECT_EQ(run_program_on(footer,
                             [] {
                                 wait_key();  // takes the typed key, as a page's footer does
                                 wait_key();  // nothing more can come
                             }),
              0);

    ScriptedHost entry;
    entry.hung_up = true;
    entry.type_ahead("12");
    EXPECT_EQ(run_program_on(entry, [] { read_integer("?"); }), 1);
    EXPECT_LT(entry.waits, 5);
}

TEST(Console, FramesAreWrittenOnlyWhenTheProgramWaits) {
    ScriptedHost host;
    host.type_later("a");
    host.type_later("b");
    run_program_on(host, [] {
        for (int i = 0; i < 50; ++i) print_line("many lines, no frame yet");
        wait_key();
        clear_screen();
        wait_key();
    });
    // One frame per wait; printing alone writes nothing.
    EXPECT_EQ(host.writes, 2);
}

// A host that draws cells gets no terminal bytes: each wait hands it the rows that changed, with
// the bells rung since, and every row again once a window too small for the screen fits.
TEST(Console, CellHostIsHandedTheChangedRows) {
    ScriptedHost host;
    host.cells = true;
    host.type_later("a");
    host.type_later("b");
    run_program_on(host, [] {
        print_line("first");
        wait_key();
        print_line("second\a");
        wait_key();
    });
    EXPECT_EQ(host.writes, 0);
    ASSERT_EQ(host.drawn.size(), 2u);
    EXPECT_EQ(std::count(host.drawn[0].changed.begin(), host.drawn[0].changed.end(), true), 25);
    EXPECT_EQ(host.drawn[0].cells[0].character, 'f');
    EXPECT_EQ(host.drawn[0].bells, 0);
    const auto& second = host.drawn[1];
    EXPECT_EQ(std::count(second.changed.begin(), second.changed.end(), true), 1);
    EXPECT_TRUE(second.changed[1]);
    EXPECT_EQ(second.cells[80].character, 's');
    EXPECT_EQ(second.bells, 1);

    // Too small: nothing drawn, keys typed at the unseen screen thrown away.
    ScriptedHost small;
    small.cells = true;
    small.fits = false;
    small.type_later("a");
    EXPECT_EQ(run_program_on(small, [] { wait_key(); }), -1);
    EXPECT_TRUE(small.drawn.empty());
}

// A keyboard that gives PC keys itself: poll_key passes over the keys it does not hand out,
// Ctrl+Break among them, and waits on the host between keys.
TEST(Console, KeyHostHandsOverTheKeysPollKeyAccepts) {
    ScriptedHost host;
    host.pc_keys = true;
    host.type_keys_ahead({ctrl_break_key, Key::extended(1), Key::character('a')});
    host.type_keys_later({Key::extended(59)});
    std::vector<Key> got;
    run_program_on(host, [&] {
        got.push_back(wait_key());
        got.push_back(wait_key());
        got.push_back(poll_key());
        end_program();
    });
    EXPECT_EQ(got, (std::vector<Key>{Key::character('a'), Key::extended(59), Key{}}));
    EXPECT_EQ(host.waits, 1);
}

// On a transcript the fit rule counts the columns written on the output line, echoes
// included, and no line breaks at column 80 by itself.
TEST(Console, TranscriptKeepsTheFitRuleWithoutBreakingLines) {
    struct Case {
        const char* name;
        std::string echoed;   // written first, as the entry line echoes
        std::string printed;  // then printed inline
        std::string want;
    };
    const std::string eighty(80, 'a');
    const std::string hundred(100, 'b');
    const std::string typed(77, 't');
    const Case cases[] = {
        {"a long line stays one line", "", hundred, hundred},
        {"3 characters at column 78 fit", typed, "xyz", typed + "xyz"},
        {"3 characters at column 79 start a line", typed + "t", "xyz", typed + "t\r\nxyz"},
        {"one character at column 81 starts a line", eighty, "x", eighty + "\r\nx"},
        {"past column 81 even empty text starts one", hundred, "", hundred + "\r\n"},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        host.output_terminal = false;
        TranscriptOutput output(host);
        output.echo(c.echoed);
        output.print_inline(c.printed);
        output.present();
        EXPECT_EQ(host.output, c.want) << c.name;
    }
}

}  // namespace
}  // namespace qav
