// The hand-over on a POSIX host: the program file found by name, execute bits and errno.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"
#include "tests/support/report.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace qav {
namespace {

using testing::address_after;
using testing::row_trimmed;
using testing::run_program_on;
using testing::ScriptedHost;

// Gives a report's wording up to its address. The tests match this much literally and only require
// that something follows, because the address depends on the place of the call.
std::string report_lead(std::string_view message) {
    return std::string(message) + " in module QAVTESTS at address ";
}

const TextScreen& model() {
    return console().screen();
}

class ProgramControl : public ::testing::Test {
  protected:
    // Sets the mode explicitly, because a file made by ofstream has no execute bits. The stream is
    // a temporary, so the file is written and closed before chmod runs. The returned path keeps
    // the name's spelling and can be compared with what the host records.
    std::string make_file(const std::string& name, mode_t mode = 0755) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << "#!/bin/sh\nexit 0\n";
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    // Must stay declared before dir_, which is initialised from it: members are built in
    // declaration order.
    testing::TempDir temp_;
    const std::string dir_ = temp_.path();
};

TEST_F(ProgramControl, RunProgramExecsTheFoundFileAndReportsAFailedExec) {
    // The file is lower case and has no extension, while the program asks for QAVMAIN.EXE. The
    // recorded exec must therefore hold the path as it stands on disk, not the name asked for.
    const std::string stub = make_file("qavmain");
    struct ExecCase {
        int errno_value;
        int exit_code;
        std::string_view message;  // empty: nothing is shown
    };
    // ENOENT at this stage gets the R6005 memory text and code 255, while ENOMEM itself ends with
    // code 8 and no run-time error text.
    const ExecCase cases[] = {
        {ENOEXEC, 255, "\r\nrun-time error R6006\r\n- bad format on exec\r\n"},
        {E2BIG, 255, "\r\nrun-time error R6007\r\n- bad environment on exec\r\n"},
        {ENOENT, 255, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n"},
        {ENOMEM, 8, ""},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE("errno " + std::to_string(c.errno_value));
        ScriptedHost host;
        host.directory = dir_;
        host.exec_errno = c.errno_value;
        EXPECT_EQ(run_program_on(host,
                                 [] {
                                     // Puts labels on row 25, so that the later check of an empty
                                     // row has something to prove.
                                     toggle_key_labels();
                                     run_program("QAVMAIN.EXE");
                                 }),
                  c.exit_code);
        EXPECT_EQ(host.execs, std::vector<std::string>{stub});
        EXPECT_TRUE(host.restored);
        EXPECT_EQ(row_trimmed(model(), 25), "") << "the labels go before the hand-over";
        if (c.message.empty()) {
            EXPECT_EQ(host.output.find("run-time error"), std::string::npos);
        } else {
            // After the terminal has been given back, so the message is not painted over.
            EXPECT_TRUE(host.output.ends_with(std::string("\x1b[?25h") + std::string(c.message)))
                << host.output;
        }
    }
}

// The name as the menu writes it is the first one tried, before its upper-case form.
TEST_F(ProgramControl, RunProgramStartsTheNameAsWrittenFirst) {
    make_file("QAVCOLD.EXE");
    const std::string as_written = make_file("QAVCOLD.exe");
    ScriptedHost host;
    host.directory = dir_;
    host.exec_errno = ENOMEM;  // so that the hand-over comes back and ends the run
    EXPECT_EQ(run_program_on(host, [] { run_program("QAVCOLD.exe"); }), 8);
    EXPECT_EQ(host.execs, std::vector<std::string>{as_written});
}

// Refusals found before the hand-over are ordinary program errors: exit code 1, a message with an
// address and no exec at all. A failed exec instead ends with 255 or 8.
TEST_F(ProgramControl, RunProgramReportsWhatStopsItBeforeLeaving) {
    make_file("QAVMAIN.EXE", 0644);
    make_file("QAVRUN.EXE");
    struct RefusalCase {
        std::string name;
        bool directory_readable;
        std::string_view message;
        bool host_has_files = true;
    };
    const RefusalCase cases[] = {
        {"QAVCOLD.exe", true, "File not found"},
        {"QAVMAIN.EXE", true, "Path/File access error"},  // not executable
        {"QAV|MAIN.EXE", true, "Bad file name"},
        {"QAVMAIN.EXE", false, "Device unavailable"},
        // A host without files finds nothing, even where a program is there to be found;
        // the name itself is still judged first.
        {"QAVRUN.EXE", true, "File not found", false},
        {"QAV|RUN.EXE", true, "Bad file name", false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name + (c.directory_readable ? "" : " in an unreadable directory") +
                     (c.host_has_files ? "" : " on a host without files"));
        ScriptedHost host;
        // With output redirected, the report arrives in host.output as plain lines, so it is
        // looked for there and not on the screen.
        host.output_terminal = false;
        host.directory = c.directory_readable ? dir_ : "";
        host.files = c.host_has_files;
        EXPECT_EQ(run_program_on(host, [&] { run_program(c.name); }), 1);
        EXPECT_TRUE(host.execs.empty());
        EXPECT_NE(address_after(host.output, "\r\n" + report_lead(c.message), "\r\n"), "")
            << host.output;
    }
}

}  // namespace
}  // namespace qav
