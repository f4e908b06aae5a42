#pragma once

#include <string_view>

#include "core/toolchain/std_compat.h"
#include "dos/error_code.h"

namespace qav {

// The 8-character program name of the fatal-error report; each program defines it.
extern const std::string_view module_name;

// Ends the program with exit code 0, the last screen left in place.
[[noreturn]] void end_program();

// Reports the failure with its message, the module and the location of the call, waits for a
// key when the console is the keyboard and the screen, and ends with exit code 1.
[[noreturn]] void fatal_error(ErrorCode code, source_location where = source_location::current());

// Ctrl+C in the entry line: "*Break*" at the cursor, then the same ending as end_program after
// a key.
[[noreturn]] void break_program();

// Starts another program of the magazine in this one's place, by DOS file name.
[[noreturn]] void run_program(std::string_view file_name,
                              source_location where = source_location::current());

// "XXXX:XXXX": a stable hash of the source file, then the line, both in upper-case hex.
std::string fault_address(const source_location& where);

}  // namespace qav
