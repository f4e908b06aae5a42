// The hand-over on Windows: the program found in the working folder, CreateProcess's errors.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"
#include "tests/support/report.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace qav {
namespace {

using testing::address_after;
using testing::run_program_on;
using testing::ScriptedHost;

class WindowsRunProgram : public ::testing::Test {
  protected:
    // Writes only the "MZ" signature with which Windows programs begin. That is enough here, since
    // the host records the start and fails it with a chosen error.
    std::string make_file(const std::string& name) {
        const std::string path = dir_ + "\\" + name;
        std::ofstream(path, std::ios::binary) << "MZ";
        return path;
    }

    testing::TempDir temp_;
    // make_preferred turns forward slashes into backslashes, so that paths built from dir_ can be
    // compared as plain text with those the host records.
    const std::string dir_ = std::filesystem::path(temp_.path()).make_preferred().string();
};

TEST_F(WindowsRunProgram, StartsTheFoundFileAndReportsAFailedStart) {
    const std::string stub = make_file("qavmain.exe");
    struct Case {
        int error;
        int exit_code;
        std::string_view message;
    };
    // The two memory errors end silently with 8 and 7, which are also their Windows error numbers.
    // Access denied gets the R6005 memory text and 255.
    const Case cases[] = {
        {ERROR_BAD_EXE_FORMAT, 255, "\r\nrun-time error R6006\r\n- bad format on exec\r\n"},
        {ERROR_BAD_ENVIRONMENT, 255, "\r\nrun-time error R6007\r\n- bad environment on exec\r\n"},
        {ERROR_NOT_ENOUGH_MEMORY, 8, ""},
        {ERROR_ARENA_TRASHED, 7, ""},
        {ERROR_ACCESS_DENIED, 255, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.error));
        ScriptedHost host;
        host.output_terminal = false;
        host.directory = dir_;
        host.exec_errno = c.error;
        EXPECT_EQ(run_program_on(host, [] { run_program("QAVMAIN.EXE"); }), c.exit_code);
        // The path carries the name as the program spelled it, although the file was made as
        // qavmain.exe; Windows matches file names without regard to case.
        EXPECT_EQ(host.execs, std::vector<std::string>{dir_ + "\\QAVMAIN.EXE"});
        EXPECT_TRUE(host.restored);
        EXPECT_EQ(host.output, c.message);
    }
}

TEST_F(WindowsRunProgram, ReportsWhatStopsItBeforeLeaving) {
    // This file has the same content as the qavmain.exe that the other test starts, so its name is
    // what gets it refused.
    make_file("NOTES.TXT");
    std::filesystem::create_directories(dir_ + "\\QAVCOLD.EXE");
    struct Case {
        const char* name;
        std::string_view message;
    };
    const Case cases[] = {
        {"qavnot.exe", "File not found"},
        {"QAVCOLD.exe", "Path/File access error"},  // a folder of that name
        {"NOTES.TXT", "Path/File access error"},    // not a program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.output_terminal = false;
        host.directory = dir_;
        // Each refusal comes before any start is tried, so the code is 1 and the report carries an
        // address, where a failed start gives 255, 8 or 7.
        EXPECT_EQ(run_program_on(host, [&] { run_program(c.name); }), 1);
        EXPECT_TRUE(host.execs.empty());
        const std::string lead =
            "\r\n" + std::string(c.message) + " in module QAVTESTS at address ";
        EXPECT_NE(address_after(host.output, lead, "\r\n"), "") << host.output;
    }
}

}  // namespace
}  // namespace qav
