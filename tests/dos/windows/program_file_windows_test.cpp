// The look-up and the header check on Windows' own file system, under wine in the tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/program_file.h"
#include "tests/support/temp_dir.h"

namespace qav {
namespace {

// Files here get no mode: whether one is a program depends on its extension.
class WindowsProgramFile : public ::testing::Test {
  protected:
    std::string make_file(const std::string& relative, const std::string& content) {
        const std::string path = dir_ + "\\" + relative;
        // The stream is a temporary and closes at the end of the statement, so the test itself
        // does not hold the file open when it is inspected.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    testing::TempDir temp_;
    // Needs temp_ initialized first, so the order of the two members matters. Slashes become
    // backslashes because the paths found are compared as text.
    const std::string dir_ = std::filesystem::path(temp_.path()).make_preferred().string();
};

// A relocatable header: 3 pages of which the last holds 100 bytes, a 2-paragraph header and
// 16 paragraphs of minimum extra memory.
std::string mz_header() {
    // The values all fit in the low byte of their 16-bit fields; the high bytes stay zero.
    std::string h(28, '\0');
    h[0] = 'M';
    h[1] = 'Z';
    h[2] = 100;
    h[4] = 3;
    h[8] = 2;
    h[10] = 16;
    return h;
}

TEST_F(WindowsProgramFile, FindsNamesWhateverTheirCase) {
    make_file("qavcold.exe", mz_header());
    std::filesystem::create_directories(dir_ + "\\SUB");
    make_file("SUB\\Inner.Exe", mz_header());
    std::filesystem::create_directories(dir_ + "\\QAVDIR.EXE");
    struct Case {
        const char* completed;
        bool ok;
        ErrorCode error;
    };
    const Case cases[] = {
        {"C:\\QAVCOLD.EXE", true, {}},
        {"C:\\SUB\\INNER.EXE", true, {}},
        {"C:\\MISSING.EXE", false, ErrorCode::FileNotFound},
        {"C:\\NODIR\\QAVCOLD.EXE", false, ErrorCode::FileNotFound},
        {"C:\\QAVDIR.EXE", false, ErrorCode::PathFileAccessError},
        // No bare-name candidate here: Windows programs carry their extension.
        {"C:\\QAVCOLD", false, ErrorCode::FileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completed);
        const Located located = locate_program(c.completed, dir_);
        EXPECT_EQ(located.ok, c.ok);
        if (c.ok) {
            // Skipping three characters drops "C:\". The path found keeps the spelling of the
            // completed name, not that on the disk: qavcold.exe is returned as QAVCOLD.EXE.
            EXPECT_EQ(located.host_path, dir_ + "\\" + (c.completed + 3));
            EXPECT_TRUE(inspect_program(located.host_path).ok);
        } else {
            EXPECT_EQ(located.error, c.error);
        }
    }
}

TEST_F(WindowsProgramFile, OnlyExeAndComFilesAreProgramsAndTheirHeadersCount) {
    const Inspected exe = inspect_program(make_file("QAVMAIN.EXE", mz_header()));
    ASSERT_TRUE(exe.ok);
    EXPECT_TRUE(exe.relocatable);
    // 1024 + 100 - 32 + 256 = 1348 bytes.
    EXPECT_EQ(exe.memory_needed, 2u * 512 + 100 - 2 * 16 + 16 * 16);

    // Without the MZ signature the size of the file is what counts.
    const Inspected com = inspect_program(make_file("TINY.COM", std::string(300, '\x90')));
    ASSERT_TRUE(com.ok);
    EXPECT_FALSE(com.relocatable);
    EXPECT_EQ(com.memory_needed, 300u);

    for (const char* name : {"README.TXT", "SCRIPT.BAT", "NOEXT"}) {
        // These files carry a good header, so the refusal can come from the extension alone.
        const Inspected other = inspect_program(make_file(name, mz_header()));
        EXPECT_FALSE(other.ok) << name;
        EXPECT_EQ(other.error, ErrorCode::PathFileAccessError) << name;
    }
}

TEST_F(WindowsProgramFile, AFileHeldByAnotherProgramIsRefused) {
    const std::string path = make_file("LOCKED.EXE", mz_header());
    // CreateFileW takes wide characters, so the path is converted first.
    const std::wstring wide_path = std::filesystem::path(path).wstring();
    // Opened with no sharing at all, as a program being written by a linker would be.
    HANDLE held = CreateFileW(wide_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Inspected inspected = inspect_program(path);
    // Released right after the inspection, since a file held without sharing could not be deleted
    // with the temporary directory.
    CloseHandle(held);
    EXPECT_FALSE(inspected.ok);
    EXPECT_EQ(inspected.error, ErrorCode::PermissionDenied);
}

TEST(WindowsExecFailure, ComesFromWindowsErrorNumbers) {
    // The argument is a Windows error number here, not an errno value, and the two overlap: 8 is
    // ERROR_NOT_ENOUGH_MEMORY, but ENOEXEC as an errno. Read the wrong way, lack of memory would
    // be reported as a bad format.
    EXPECT_EQ(exec_failure(ERROR_BAD_EXE_FORMAT).first_line, "run-time error R6006");
    EXPECT_EQ(exec_failure(ERROR_BAD_ENVIRONMENT).first_line, "run-time error R6007");
    EXPECT_EQ(exec_failure(ERROR_NOT_ENOUGH_MEMORY).exit_code, 8);
    EXPECT_EQ(exec_failure(ERROR_FILE_NOT_FOUND).first_line, "run-time error R6005");
}

}  // namespace
}  // namespace qav
