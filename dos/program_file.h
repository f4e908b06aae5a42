#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/error_code.h"

namespace qav {

// DOS names here live on a single drive, C:, whose current directory is its root "\"; the
// process's working directory stands for that root. Completion never looks at the disk.
//
// Decisions where the DOS rules leave room:
// - Only ASCII letters are upper-cased; other bytes pass through unchanged.
// - The characters are checked first, over the whole name as written, so "D:*" is a bad
//   name rather than an unavailable drive. A ":" is the drive's only at index 1 after an
//   ASCII letter.
// - Any drive other than C: (in either case) is "Device unavailable", rooted or not.
// - "/" and "\" both separate components; the completed name uses "\".
// - Empty components inside the name ("A\\B", a leading "\\") are skipped.
// - The last component as written must name a file: an empty one ("", "C:", "DIR\"), "."
//   or ".." there is "Bad file name". "." and ".." elsewhere are resolved.
// - A component that ends in "." ("FOO.") has an empty extension: the dot is dropped from
//   the completed name, as DOS does, and ".EXE" is not added, so "FOO." names "C:\FOO".
// - A second "." is refused even when it lies past the 3 characters the extension is cut
//   to; the check is made on each component before "." and ".." are resolved away.
// - The length limit applies to the whole completed name, "C:\" and any added ".EXE"
//   included: at most 128 characters when ".EXE" was added, 129 otherwise.
struct NameResult {
    std::string completed;   // e.g. "C:\QAVCOLD.EXE"; empty when !ok
    std::string as_written;  // the same name in the case it was written in, "C:\QAVCOLD.exe"
    ErrorCode error;         // BadFileName or DeviceUnavailable; meaningless when ok
    bool ok;
};
NameResult complete_program_name(std::string_view name);

// Finds the host file for a completed name below working_directory (the host's C:\). Each
// component is matched in its directory: the name as written (as_written, the completed
// name itself when empty), else the upper-cased name, else a case-insensitive match among
// the directory's entries (ASCII only; among several, the byte-wise smallest), else for a
// last component ending in ".EXE" the same base name without extension, matched the same
// way. The two names tried before the listing need only a directory that can be searched: in
// one that cannot be read (mode 0111) a program named as the menu writes it is still found.
// Components before the last match directories only; the last matches what execve could run, a
// regular file or a link to one. Anything else of the name (a directory, a link that leads nowhere,
// a pipe) is passed over to the next candidate; it is "Path/File access error" only when no
// candidate is a program. Missing files and directories are "File not found"; a directory that
// cannot be searched gives the mapped error of file_error().
//
// On Windows, where names have no case, the completed name is the host path below the
// working directory as it stands: a directory there is "Path/File access error", and
// nothing else is passed over.
struct Located {
    std::string host_path;  // working_directory, a separator, the matched components; empty
                            // when !ok
    ErrorCode error;        // meaningless when ok
    bool ok;
};
Located locate_program(std::string_view completed, const std::string& working_directory,
                       std::string_view as_written = {});

// What a failed open or read of a program file means to the user, by errno (POSIX hosts;
// dos/windows_errors.h has the same for Windows' error numbers).
ErrorCode file_error(int errno_value);

// Opens the file and reads its first 28 bytes, so that a failure can still be reported
// while this program runs. A directory, any other file that is not a regular file (execve
// would refuse it) and a file the user may not execute are "Path/File access error"; on
// Windows a program is a file named .EXE or .COM.
// memory_needed is in bytes: for a relocatable ("MZ") file its load image from the header
// plus the minimum extra paragraphs (header bytes beyond the end of a short file count as
// zero); for any other file its whole size, saturated at 2^32-1.
struct Inspected {
    ErrorCode error;  // meaningless when ok
    bool ok;
    bool relocatable;
    std::uint32_t memory_needed;
};
Inspected inspect_program(const std::string& host_path);
// The same judgement from the first `count` (at most 28) bytes of a file of file_size bytes.
Inspected inspect_header(const unsigned char* header, std::size_t count, std::uintmax_t file_size);

// What the process shows and returns after the host could not start the program, when this
// program has already given up its place: from the errno of a failed execve on POSIX, from
// the system's error number on Windows. Both lines are empty when nothing is shown.
struct ExecFailure {
    int exit_code;
    std::string_view first_line;
    std::string_view second_line;
};
ExecFailure exec_failure(int host_error);

}  // namespace qav
