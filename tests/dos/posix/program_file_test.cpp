/*
 * Checks the way from a program name in a menu to a file that can be started, against real files,
 * links and modes in a temporary directory. A name is first completed to an upper-case DOS path,
 * then located among host files whose names may differ in case or lack ".EXE", and the file found
 * is inspected for its kind, its permissions and the memory it needs. Lookup and inspection share
 * one set of error codes, and separate tables check how errno values map to those codes and to the
 * messages of a failed exec. Tests that rely on a directory being closed to its reader do the
 * lookup as an ordinary user.
 */
#include "dos/program_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dos/error_code.h"
#include "tests/support/temp_dir.h"

namespace qav {
namespace {

// GoogleTest makes a new fixture object for each test, so each starts with its own directory and
// no files from another. The helpers take paths relative to it and return the full host path.
class ProgramFileTest : public ::testing::Test {
  protected:
    std::string make_file(const std::string& relative, const std::string& content = "#!/bin/sh\n",
                          mode_t mode = 0755) {
        const std::string path = dir_ + "/" + relative;
        // The stream is a temporary, closed at the end of this statement, so the content is
        // written out before the mode is set and before a caller inspects the file.
        std::ofstream(path, std::ios::binary) << content;
        // Set explicitly because the mode a new file gets depends on the umask, and several tests
        // turn on exact permission bits.
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }
    std::string make_directory(const std::string& relative) {
        const std::string path = dir_ + "/" + relative;
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        return path;
    }

    // Must stay declared before dir_, since members are initialised in that order and dir_ is read
    // from it.
    testing::TempDir temp_;
    const std::string dir_ = temp_.path();
};

TEST_F(ProgramFileTest, LocatesByCaseInsensitiveNameAndBareName) {
    // Names that differ only in case must be separate files here, so the tests need a file system
    // that tells case apart.
    make_file("qavcold.exe");
    make_file("QAVMAIN.EXE");
    make_file("qavmain.exe");
    // Several host names fold to QAVNOT.EXE; the smallest is made neither first nor last.
    for (const char* name :
         {"qavNOT.exe", "qAvnot.exe", "Qavnot.exe", "qavnoT.EXE", "qaVnot.exe"}) {
        // In byte order upper case comes first, 'Q' being 0x51 and 'q' 0x71, so Qavnot.exe is the
        // smallest of the five.
        make_file(name);
    }
    make_file("qavwords");
    make_file("qavlubes");
    make_file("QAVLUBES.exe");
    make_file("prog");
    make_directory("Sub");
    make_file("SUB");  // a file that folds the same way must not hide the directory
    make_file("Sub/Inner");

    struct LocateCase {
        std::string completed;
        std::string host_relative;  // empty: "File not found"
    };
    // The root of C: stands for dir_, and another drive leads nowhere. For C:\SUB\INNER.EXE the
    // file SUB matches exactly but cannot be entered, so the search goes on to Sub, and there the
    // bare name Inner stands for INNER.EXE.
    const std::vector<LocateCase> cases = {
        {"C:\\QAVCOLD.EXE", "qavcold.exe"},
        {"C:\\QAVMAIN.EXE", "QAVMAIN.EXE"},  // exact wins
        {"C:\\QAVNOT.EXE", "Qavnot.exe"},    // the byte-wise smallest of several
        {"C:\\QAVWORDS.EXE", "qavwords"},
        {"C:\\QAVLUBES.EXE", "QAVLUBES.exe"},  // the name with ".EXE" before the bare one
        {"C:\\PROG.COM", ""},                  // bare names only stand for ".EXE"
        {"C:\\MISSING.EXE", ""},
        {"C:\\SUB\\INNER.EXE", "Sub/Inner"},
        {"C:\\NOSUCH\\INNER.EXE", ""},
        {"C:\\QAVCOLD.EXE\\X.EXE", ""},  // a file where a directory must be
        {"C:\\", ""},
        {"D:\\QAVCOLD.EXE", ""},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.completed);
        const Located located = locate_program(c.completed, dir_);
        if (c.host_relative.empty()) {
            EXPECT_FALSE(located.ok) << located.host_path;
            EXPECT_EQ(located.error, ErrorCode::FileNotFound);
        } else {
            ASSERT_TRUE(located.ok) << static_cast<int>(located.error);
            EXPECT_EQ(located.host_path, dir_ + "/" + c.host_relative);
        }
    }
}

// Something of the program's name that is no program does not hide a later candidate that
// is one; it is reported only when nothing else is found.
TEST_F(ProgramFileTest, PassesOverWhatIsNoProgram) {
    enum class Kind { Program, NotExecutable, Directory, Link, Fifo };
    struct Entry {
        Kind kind;
        std::string name;
        std::string target;  // of a link
    };
    struct PassCase {
        std::string completed;
        std::vector<Entry> entries;
        std::string found;  // empty: not located
        ErrorCode error;
    };
    using enum Kind;
    // Fills the error field of cases that expect a program; the field is compared only when found
    // is empty.
    const ErrorCode none{};
    // Candidates are tried from the exact name, through other spellings with ".EXE", to the bare
    // name. With a directory QAVCOLD.exe and a program QAVCOLD, the first is passed over and the
    // second is the answer. When nothing usable remains, a directory gives an access error, while
    // links that lead nowhere count as no file at all.
    const std::vector<PassCase> cases = {
        {"C:\\QAVCOLD.EXE",
         {{Directory, "QAVCOLD.exe", ""}, {Program, "QAVCOLD", ""}},
         "QAVCOLD",
         none},
        {"C:\\QAVCOLD.EXE",
         {{Link, "QAVCOLD.EXE", "nowhere"}, {Program, "QAVCOLD.exe", ""}},
         "QAVCOLD.exe",
         none},
        {"C:\\QAVMAIN.EXE",
         {{Directory, "QAVMAIN.EXE", ""}, {Program, "qavmain.exe", ""}},
         "qavmain.exe",
         none},
        // The smaller name of the two that fold alike is a directory.
        {"C:\\QAVNOT.EXE",
         {{Directory, "QAVNOT.exe", ""}, {Program, "qavnot.exe", ""}},
         "qavnot.exe",
         none},
        {"C:\\QAVMAIN.EXE",
         {{Directory, "menus", ""}, {Link, "QAVMAIN.EXE", "menus"}, {Program, "QAVMAIN", ""}},
         "QAVMAIN",
         none},
        {"C:\\LOOP.EXE", {{Link, "LOOP.EXE", "LOOP.EXE"}, {Program, "LOOP", ""}}, "LOOP", none},
        {"C:\\PIPE.EXE", {{Fifo, "PIPE.EXE", ""}, {Program, "pipe", ""}}, "pipe", none},
        // A link to a program is the program.
        {"C:\\QAVMAIN.EXE",
         {{Program, "real", ""}, {Link, "QAVMAIN.EXE", "real"}, {Program, "QAVMAIN", ""}},
         "QAVMAIN.EXE",
         none},
        // A file that may not be run is still the program: its inspection reports it.
        {"C:\\QAVCOLD.EXE",
         {{NotExecutable, "QAVCOLD.EXE", ""}, {Program, "QAVCOLD", ""}},
         "QAVCOLD.EXE",
         none},
        {"C:\\ALONE.EXE", {{Directory, "alone.exe", ""}}, "", ErrorCode::PathFileAccessError},
        {"C:\\ALONE.EXE", {{Directory, "ALONE", ""}}, "", ErrorCode::PathFileAccessError},
        {"C:\\GONE.EXE",
         {{Link, "GONE.EXE", "nowhere"}, {Link, "gone", "nowhere"}},
         "",
         ErrorCode::FileNotFound},
    };
    int index = 0;
    for (const PassCase& c : cases) {
        // Each case gets a subdirectory of its own, because several use the same names and a file
        // left from one would be a candidate in the next.
        const std::string place = "case" + std::to_string(index++);
        SCOPED_TRACE(place + " " + c.completed);
        make_directory(place);
        for (const Entry& e : c.entries) {
            const std::string path = dir_ + "/" + place + "/" + e.name;
            switch (e.kind) {
                case Program:
                    make_file(place + "/" + e.name);
                    break;
                case NotExecutable:
                    make_file(place + "/" + e.name, "#!/bin/sh\n", 0644);
                    break;
                case Directory:
                    make_directory(place + "/" + e.name);
                    break;
                case Link:
                    // A link keeps its target as text, resolved from the link's own directory. So
                    // "real" means the file beside it, and a link to nowhere or to itself can be
                    // made without an error.
                    ASSERT_EQ(symlink(e.target.c_str(), path.c_str()), 0);
                    break;
                case Fifo:
                    // Nothing writes to this pipe, so a lookup that opened it for reading in the
                    // ordinary way would wait forever.
                    ASSERT_EQ(mkfifo(path.c_str(), 0755), 0);
                    break;
            }
        }
        const Located located = locate_program(c.completed, dir_ + "/" + place);
        if (c.found.empty()) {
            EXPECT_FALSE(located.ok) << located.host_path;
            EXPECT_EQ(located.error, c.error);
        } else {
            ASSERT_TRUE(located.ok) << static_cast<int>(located.error);
            EXPECT_EQ(located.host_path, dir_ + "/" + place + "/" + c.found);
        }
    }
}

TEST_F(ProgramFileTest, CompletedNameOfAMenuLeadsToItsFile) {
    make_file("qavcold");
    const NameResult name = complete_program_name("QAVCOLD.exe");
    ASSERT_TRUE(name.ok);
    // Only the completed, upper-case name is passed, so the lower-case bare file has to be found
    // by folding the names in the directory.
    const Located located = locate_program(name.completed, dir_);
    ASSERT_TRUE(located.ok);
    EXPECT_EQ(located.host_path, dir_ + "/qavcold");
    EXPECT_TRUE(inspect_program(located.host_path).ok);
}

// Root lists every directory it can enter, so there the lookup runs in a child that has
// given up root's rights, as a user would run it; anyone else runs it in place.
Located locate_as_a_user(const NameResult& name, const std::string& directory) {
    if (geteuid() != 0) return locate_program(name.completed, directory, name.as_written);
    // The child has its own copy of memory after fork, so its result comes back through this pipe
    // as text.
    int fds[2];
    if (pipe(fds) != 0) return Located{"no pipe", ErrorCode{}, false};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        constexpr uid_t kNobody = 65534;
        // The groups go first: once the user ID is given up, the process no longer has the right
        // to change them, and leftover groups could still open the directory.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        const Located located = locate_program(name.completed, directory, name.as_written);
        // The reply is the ok flag, the error number and the path, with a space between them. The
        // path goes last because it may contain spaces itself.
        const std::string reply = std::to_string(located.ok) + " " +
                                  std::to_string(static_cast<int>(located.error)) + " " +
                                  located.host_path;
        const bool written =
            write(fds[1], reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
        // _exit ends the child without running exit handlers or flushing copied output buffers, so
        // the test program's own shutdown is not run twice.
        _exit(written ? 0 : 3);
    }
    // While the parent holds a write end open, the pipe cannot report its end, and the loop below
    // would sit out its whole timeout after the reply.
    close(fds[1]);
    std::string reply;
    pollfd readable{fds[0], POLLIN, 0};
    char buffer[4096];
    // The child only looks up one name; ten seconds is a hang, not a slow machine.
    while (poll(&readable, 1, 10000) == 1) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        // Zero is the end of the pipe, reached when the child has exited. It is the normal way out
        // of the loop, since one read need not bring the whole reply.
        if (got <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    kill(child, SIGKILL);  // gone already, unless it hung
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed after a hang did not exit by itself, so it is reported here and a missing or
    // partial reply is not parsed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Located{"the child failed: " + std::to_string(status), ErrorCode{}, false};
    }
    // For "1 0 /tmp/a b" the spaces found are at 1 and 3: the flag is "1", the error is "0", and
    // everything from 4 on is the path, its own space included.
    const std::size_t first = reply.find(' ');
    const std::size_t second = reply.find(' ', first + 1);
    return Located{reply.substr(second + 1),
                   static_cast<ErrorCode>(std::stoi(reply.substr(first + 1, second - first - 1))),
                   reply.substr(0, first) == "1"};
}

// A folder that can be entered but not listed (mode 0111): a name found without the listing,
// as written or upper-cased, is found; one that needs the listing cannot be.
TEST_F(ProgramFileTest, FolderThatCannotBeListedFindsTheNamesItIsGiven) {
    ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);  // the user's way into the folder
    const std::string folder = make_directory("menus");
    make_file("menus/QAVCOLD.exe");
    make_file("menus/QAVLUBES.EXE");
    make_file("menus/qavmain");
    make_file("menus/qavnot.exe");
    make_directory("menus/Sub");
    make_file("menus/Sub/Inner");
    // Closed only after the files are in place, since without the write bit an ordinary owner
    // could not create them.
    ASSERT_EQ(chmod(folder.c_str(), 0111), 0);

    struct UnlistedCase {
        std::string name;   // as a menu passes it
        std::string found;  // empty: not located, "Path/File access error"
    };
    // QAVLUBES.exe misses as written, and its upper-cased form then matches the file. QAVNOT.EXE
    // is the same either way, so only a listing could lead to qavnot.exe. With the listing
    // refused, absence cannot be shown either, and GONE.EXE gives an access error instead of "File
    // not found".
    const std::vector<UnlistedCase> cases = {
        {"QAVCOLD.exe", "QAVCOLD.exe"},    // as written
        {"QAVLUBES.exe", "QAVLUBES.EXE"},  // upper-cased
        {"qavmain", "qavmain"},            // the bare name as written
        {"Sub\\Inner", "Sub/Inner"},       // a folder as written, then a listing that works
        {"QAVNOT.EXE", ""},                // only the listing would find it
        {"GONE.EXE", ""},                  // nor can it tell that nothing is there
    };
    for (const UnlistedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NameResult name = complete_program_name(c.name);
        ASSERT_TRUE(name.ok);
        // The lookup gets the name as written along with the completed one, because upper-casing
        // has lost the spelling that opens QAVCOLD.exe directly.
        const Located located = locate_as_a_user(name, folder);
        if (c.found.empty()) {
            EXPECT_FALSE(located.ok) << located.host_path;
            EXPECT_EQ(located.error, ErrorCode::PathFileAccessError);
        } else {
            ASSERT_TRUE(located.ok) << located.host_path << static_cast<int>(located.error);
            EXPECT_EQ(located.host_path, folder + "/" + c.found);
        }
    }
}

TEST_F(ProgramFileTest, UnsearchableDirectoryIsAnAccessError) {
    ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
    make_directory("locked");
    make_file("locked/prog");
    // Mode 0 comes last, as the file could not be made inside afterwards by an ordinary owner.
    ASSERT_EQ(chmod((dir_ + "/locked").c_str(), 0), 0);
    // An owner can list dir_, so LOCKED leads to locked, which cannot be entered. In the child
    // started by root, dir_ itself at 0711 cannot be listed. Both must end in the same error.
    const Located located = locate_as_a_user(complete_program_name("LOCKED\\PROG.EXE"), dir_);
    EXPECT_FALSE(located.ok);
    EXPECT_EQ(located.error, ErrorCode::PathFileAccessError);
}

TEST_F(ProgramFileTest, InspectRefusesWhatCannotBeStarted) {
    // With no execute bit set at all, Linux refuses to run a file even for root, so this test
    // needs no child with fewer rights.
    const std::string not_executable = make_file("plain", "#!/bin/sh\n", 0644);
    const std::string directory = make_directory("folder.exe");
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);

    struct InspectCase {
        std::string path;
        ErrorCode error;
    };
    // A path below a plain file is treated like a missing one: no such file can exist, so it is
    // not an access error.
    const std::vector<InspectCase> cases = {
        {not_executable, ErrorCode::PathFileAccessError},
        {directory, ErrorCode::PathFileAccessError},
        {fifo, ErrorCode::PathFileAccessError},  // and does not block
        {dir_ + "/missing", ErrorCode::FileNotFound},
        {not_executable + "/below", ErrorCode::FileNotFound},
    };
    for (const InspectCase& c : cases) {
        SCOPED_TRACE(c.path);
        const Inspected inspected = inspect_program(c.path);
        EXPECT_FALSE(inspected.ok);
        EXPECT_EQ(inspected.error, c.error);
    }
}

TEST_F(ProgramFileTest, MemoryImageNeedsItsWholeSize) {
    // A file without the "MZ" signature counts with its full length, here 10 + 11 = 21 bytes.
    const std::string content = "#!/bin/sh\necho hello\n";
    const Inspected inspected = inspect_program(make_file("script", content));
    ASSERT_TRUE(inspected.ok);
    EXPECT_FALSE(inspected.relocatable);
    EXPECT_EQ(inspected.memory_needed, content.size());

    const Inspected empty = inspect_program(make_file("empty", ""));
    ASSERT_TRUE(empty.ok);
    EXPECT_FALSE(empty.relocatable);
    EXPECT_EQ(empty.memory_needed, 0u);

    // One byte is half of the signature, so the file is not taken for a relocatable program and
    // counts as its single byte.
    const Inspected lone_m = inspect_program(make_file("lone_m", "M"));
    ASSERT_TRUE(lone_m.ok);
    EXPECT_FALSE(lone_m.relocatable);
    EXPECT_EQ(lone_m.memory_needed, 1u);
}

// Builds the 28-byte start of a DOS EXE file, with the fields not set here left zero. A smaller
// length cuts it off to imitate a file that ends inside its header.
std::string mz_header(unsigned last_page_bytes, unsigned pages, unsigned header_paragraphs,
                      unsigned min_extra_paragraphs, std::size_t length = 28) {
    std::string header(28, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    // Header words are stored low byte first: 0x1234 becomes 0x34 at the offset and 0x12 after it.
    auto put = [&](std::size_t offset, unsigned value) {
        header[offset] = static_cast<char>(value & 0xFF);
        header[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    put(2, last_page_bytes);
    put(4, pages);
    put(8, header_paragraphs);
    put(10, min_extra_paragraphs);
    put(12, 0xFFFF);  // the maximum extra memory does not count
    header.resize(length);
    return header;
}

TEST_F(ProgramFileTest, RelocatableNeedsLoadImageAndMinimumExtra) {
    struct MzCase {
        std::string header;
        std::uint32_t memory_needed;
    };
    // The need is the pages at 512 bytes, the last counted only as far as it is filled, less the
    // header, plus the minimum extra, both in units of 16. The first case gives 1024 + 16 - 32 +
    // 4096 = 5104. A header larger than the pages makes the image 0, not negative, so only the
    // extra counts. The largest fields come to 34602479, far beyond 16 bits.
    const std::vector<MzCase> cases = {
        {mz_header(0x10, 3, 2, 0x100), 2 * 512 + 0x10 - 2 * 16 + 0x100 * 16},
        {mz_header(0, 3, 2, 0x100), 3 * 512 - 2 * 16 + 0x100 * 16},  // last page full
        {mz_header(0x1234, 3, 0, 0), 3 * 512},  // a count beyond a page: full too
        {mz_header(0x10, 0, 0, 1), 16},
        {mz_header(0, 2, 100, 1), 16},  // a header larger than the pages
        {mz_header(0x1FF, 0xFFFF, 0, 0xFFFF), 0xFFFEu * 512 + 0x1FF + 0xFFFFu * 16},
        {mz_header(0, 2, 1, 7, 6), 2 * 512},  // short file: missing fields read as zero
        {mz_header(0, 0, 0, 0, 2), 0},
    };
    int index = 0;
    for (const MzCase& c : cases) {
        SCOPED_TRACE("header " + std::to_string(index));
        // A cut header must stay the last thing in its file, or "body" would be read as the
        // missing fields. Behind a full header the extra bytes must not change the result, which
        // comes from the header and not from the file's length.
        const std::string path = make_file("mz" + std::to_string(index++),
                                           c.header.size() < 28 ? c.header : c.header + "body");
        const Inspected inspected = inspect_program(path);
        ASSERT_TRUE(inspected.ok) << static_cast<int>(inspected.error);
        EXPECT_TRUE(inspected.relocatable);
        EXPECT_EQ(inspected.memory_needed, c.memory_needed);
    }
}

TEST(FileError, MapsErrnoToTheReport) {
    // Several causes share one report. A missing name, a file used as a directory, a loop of links
    // and a name that is too long all mean that the path leads to no file. The two medium errors
    // are tested only where the platform defines them.
    const std::vector<std::pair<int, ErrorCode>> cases = {
        {EACCES, ErrorCode::PathFileAccessError}, {EPERM, ErrorCode::PathFileAccessError},
        {EMFILE, ErrorCode::TooManyFiles},        {ENFILE, ErrorCode::TooManyFiles},
        {EIO, ErrorCode::DeviceIoError},          {ENXIO, ErrorCode::DeviceUnavailable},
        {ENODEV, ErrorCode::DeviceUnavailable},
#ifdef ENOMEDIUM
        {ENOMEDIUM, ErrorCode::DiskNotReady},
#endif
#ifdef EMEDIUMTYPE
        {EMEDIUMTYPE, ErrorCode::DiskMediaError},
#endif
        {EROFS, ErrorCode::PermissionDenied},     {ENOENT, ErrorCode::FileNotFound},
        {ENOTDIR, ErrorCode::FileNotFound},       {ELOOP, ErrorCode::FileNotFound},
        {ENAMETOOLONG, ErrorCode::FileNotFound},
    };
    for (const auto& [errno_value, code] : cases) {
        EXPECT_EQ(file_error(errno_value), code) << "errno " << errno_value;
    }
}

TEST(ExecFailure, MessagesAndExitCodes) {
    struct ExecCase {
        int errno_value;
        int exit_code;
        std::string_view first, second;
    };
    // Lack of memory alone gives exit code 8 and no text. Every other value here exits with 255
    // and two lines, and R6005 is the common answer for errors without a message of their own, 0
    // included.
    const std::vector<ExecCase> cases = {
        {ENOEXEC, 255, "run-time error R6006", "- bad format on exec"},
        {E2BIG, 255, "run-time error R6007", "- bad environment on exec"},
        {ENOMEM, 8, "", ""},
        {EACCES, 255, "run-time error R6005", "- not enough memory on exec"},
        {ENOENT, 255, "run-time error R6005", "- not enough memory on exec"},
        {ETXTBSY, 255, "run-time error R6005", "- not enough memory on exec"},
        {0, 255, "run-time error R6005", "- not enough memory on exec"},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE("errno " + std::to_string(c.errno_value));
        const ExecFailure failure = exec_failure(c.errno_value);
        EXPECT_EQ(failure.exit_code, c.exit_code);
        EXPECT_EQ(failure.first_line, c.first);
        EXPECT_EQ(failure.second_line, c.second);
    }
}

}  // namespace
}  // namespace qav
