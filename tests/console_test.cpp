#include "runtime/console.h"

#include <gtest/gtest.h>

#include "framework/page.h"
#include "runtime/console_core.h"
#include "runtime/number_entry.h"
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
                                 page_footer();  // takes the typed key
                                 page_footer();  // nothing more can come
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

}  // namespace
}  // namespace qav
