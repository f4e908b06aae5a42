#pragma once

#include <cstdint>

#include "dos/error_code.h"
#include "dos/program_file.h"

namespace qav {

// Windows' error numbers (GetLastError) in DOS terms. Most of them are DOS's own numbers
// grown up, so the table is short; it needs no platform header and is checked on any
// platform.

// A failed look-up, open or read of a program file.
ErrorCode windows_file_error(std::uint32_t error);

// A failed CreateProcess, after this program has given up its place.
ExecFailure windows_exec_failure(std::uint32_t error);

}  // namespace qav
