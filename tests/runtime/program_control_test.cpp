/*
 * Runs short program bodies on a scripted host and checks each way they can end: an error report,
 * a break, a normal end, or the end of redirected input. run_program_on gives back the exit code,
 * after which the tests read the screen model, the host's raw output and its record of pauses and
 * restoring. A report waits for a key only when input and output are both terminals, so the cases
 * vary those two flags. Keys are queued either ahead of the report or for later, because only the
 * later ones may answer the wait.
 */
#include "runtime/program_control.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/console_core.h"
#include "tests/support/report.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_host.h"

namespace qav {
namespace {

using testing::address_after;
using testing::row_trimmed;
using testing::run_program_on;
using testing::ScriptedHost;

constexpr std::string_view hit_any_key = "Hit any key to return to system";

std::string report_lead(std::string_view message) {
    return std::string(message) + " in module QAVTESTS at address ";
}

const TextScreen& model() {
    return console().screen();
}

// Holds no state: each run gets a ScriptedHost of its own, while model() reads the console's
// screen, which can still be read after the run.
class ProgramControl : public ::testing::Test {};

TEST_F(ProgramControl, IllegalColourIsReportedAndEndsAfterAKey) {
    struct ColourCase {
        std::int16_t foreground, background;
    };
    // One argument is out of range at a time: foreground 32, background 16, then foreground -1,
    // each beside a 0.
    const ColourCase cases[] = {{32, 0}, {0, 16}, {-1, 0}};
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.foreground) + "," + std::to_string(c.background));
        ScriptedHost host;
        host.type_ahead("ab");  // typed before the report: must not answer it
        host.type_later("x");
        const int code = run_program_on(host, [&] {
            // Sets a legal colour first, giving attribute 14 + 16 * 1 = 30. Finding 30 at the end
            // shows that the refused call changed nothing and that the report was written without
            // resetting the colour.
            set_colour(14, 1);
            print_inline("before");
            set_colour(c.foreground, c.background);
        });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(row_trimmed(model(), 1), "before");
        EXPECT_NE(address_after(row_trimmed(model(), 2), report_lead("Illegal function call")), "")
            << row_trimmed(model(), 2);
        // The report starts on a fresh row although "before" left the cursor in the middle of row
        // 1. Row 3 stays blank, the prompt takes row 4 and the cursor ends at the start of row 5.
        EXPECT_EQ(row_trimmed(model(), 3), "");
        EXPECT_EQ(row_trimmed(model(), 4), hit_any_key);
        EXPECT_EQ(model().cursor_row(), 5);
        EXPECT_EQ(model().cursor_column(), 1);
        EXPECT_EQ(model().attribute(), 14 + 16 * 1);
        EXPECT_EQ(host.pauses, 1);
        EXPECT_TRUE(host.restored);
    }
}

TEST_F(ProgramControl, KeysTypedBeforeTheReportDoNotEndTheWait) {
    ScriptedHost host;
    host.type_ahead("xyz\r");
    // No key is queued for later, so the wait is entered once and never answered. The run then
    // yields -1 with the terminal not restored, unlike the 1 of a report that was answered.
    EXPECT_EQ(run_program_on(host, [] { fatal_error(ErrorCode::FileNotFound); }), -1);
    EXPECT_EQ(row_trimmed(model(), 4), hit_any_key);
    EXPECT_EQ(host.pauses, 1);
    EXPECT_FALSE(host.restored);
}

TEST_F(ProgramControl, AddressTellsCallSitesApart) {
    // Output redirected: the report is the whole transcript.
    auto address_of = [](const std::function<void()>& body) {
        // A new host for each call keeps the transcript down to one report, so the address found
        // belongs to this body.
        ScriptedHost host;
        host.output_terminal = false;
        EXPECT_EQ(run_program_on(host, body), 1);
        return address_after(host.output, "\r\n" + report_lead("Illegal function call"), "\r\n");
    };
    // The two bodies are alike but are separate call sites. An address taken inside set_colour
    // would come out the same for both, while the same site run twice must repeat its address.
    auto first_site = [] { set_colour(99, 0); };
    auto second_site = [] { set_colour(99, 0); };
    const std::string first = address_of(first_site);
    ASSERT_NE(first, "");
    EXPECT_EQ(address_of(first_site), first);
    EXPECT_NE(address_of(second_site), first);

    // run_program reports where the menu called it, not a place inside itself.
    auto run_first = [] { run_program("A+B"); };
    // "A+B" is refused as a bad name, so the test needs no file or directory.
    auto run_second = [] { run_program("A+B"); };
    auto bad_name_address = [](const std::function<void()>& body) {
        ScriptedHost host;
        host.output_terminal = false;
        EXPECT_EQ(run_program_on(host, body), 1);
        return address_after(host.output, "\r\n" + report_lead("Bad file name"), "\r\n");
    };
    const std::string run_address = bad_name_address(run_first);
    ASSERT_NE(run_address, "");
    EXPECT_NE(bad_name_address(run_second), run_address);
}

TEST_F(ProgramControl, RedirectedConsoleReportsWithoutWaiting) {
    struct RedirectCase {
        bool input_terminal, output_terminal;
        int code;
        std::string_view message;
    };
    // Codes 200 and 0 have no message of their own and fall back to "Unprintable error". The last
    // case redirects input alone: the report is still drawn on the screen, but no key is awaited.
    const RedirectCase cases[] = {
        {true, false, 53, "File not found"},       {true, false, 200, "Unprintable error"},
        {true, false, 0, "Unprintable error"},     {false, false, 75, "Path/File access error"},
        {false, true, 5, "Illegal function call"},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        ScriptedHost host;  // no keys at all: a wait would be left unanswered
        host.input_terminal = c.input_terminal;
        host.output_terminal = c.output_terminal;
        EXPECT_EQ(run_program_on(host, [&] { fatal_error(static_cast<ErrorCode>(c.code)); }), 1);
        EXPECT_EQ(host.pauses, 0);
        EXPECT_TRUE(host.restored);
        if (c.output_terminal) {
            EXPECT_NE(address_after(row_trimmed(model(), 2), report_lead(c.message)), "");
            EXPECT_EQ(row_trimmed(model(), 4), "");
            // Without the prompt, the cursor stops on row 3, directly below the report on row 2.
            EXPECT_EQ(model().cursor_row(), 3);
        } else {
            EXPECT_NE(address_after(host.output, "\r\n" + report_lead(c.message), "\r\n"), "")
                << host.output;
        }
    }
}

TEST_F(ProgramControl, BreakWaitsForAKeyAndEndsWithZero) {
    ScriptedHost host;
    // These keys come before the break and must not answer its prompt; the "k" queued for later
    // does.
    host.type_ahead("12");
    host.type_later("k");
    EXPECT_EQ(run_program_on(host,
                             [] {
                                 print_inline("Your answer is  12");
                                 break_program();
                             }),
              0);
    // *Break* continues the row where printing stopped, and the prompt follows on the next row
    // with no blank row between, unlike after an error report.
    EXPECT_EQ(row_trimmed(model(), 1), "Your answer is  12*Break*");
    EXPECT_EQ(row_trimmed(model(), 2), hit_any_key);
    EXPECT_EQ(model().cursor_row(), 3);
    EXPECT_EQ(host.pauses, 1);
    EXPECT_TRUE(host.restored);
}

TEST_F(ProgramControl, EndProgramKeepsTheScreenAndRemovesTheLabels) {
    ScriptedHost host;
    std::string labels_before;
    EXPECT_EQ(run_program_on(host,
                             [&] {
                                 print_line("the last screen");
                                 toggle_key_labels();
                                 // Read inside the body, because ending the program clears row 25.
                                 // The check that this text is not empty keeps the later check of
                                 // a blank row from passing for nothing.
                                 labels_before = row_trimmed(model(), 25);
                                 end_program();
                             }),
              0);
    EXPECT_NE(labels_before, "");
    EXPECT_EQ(row_trimmed(model(), 25), "");
    EXPECT_EQ(row_trimmed(model(), 1), "the last screen");
    EXPECT_EQ(host.output.find(hit_any_key), std::string::npos);
    EXPECT_EQ(host.pauses, 0);
    EXPECT_TRUE(host.restored);
    EXPECT_TRUE(host.output.ends_with("\x1b[?25h")) << "the cursor is given back last";
}

TEST_F(ProgramControl, EndOfRedirectedInputEndsWithZero) {
    ScriptedHost host;
    host.input_terminal = false;
    host.output_terminal = false;
    EXPECT_EQ(run_program_on(host,
                             [] {
                                 print_line("menu");
                                 // With redirected input used up, poll_key does not return "no
                                 // key" but ends the program with code 0. The transcript is
                                 // exactly the printed line, with no report or prompt after it.
                                 poll_key();
                             }),
              0);
    EXPECT_EQ(host.output, "menu\r\n");
    EXPECT_TRUE(host.restored);
}
}  // namespace
}  // namespace qav
