#pragma once

#include <string_view>

namespace qav {

// The failure numbers this system can raise; the values are the ones the report shows users
// and must stay as they are.
enum class ErrorCode : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    TypeMismatch = 13,
    DeviceTimeout = 24,
    DeviceFault = 25,
    OutOfPaper = 27,
    FileNotFound = 53,
    DeviceIoError = 57,
    InputPastEndOfFile = 62,
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    PathFileAccessError = 75,
};

// Takes a plain int so that any number, known or not, can be reported.
// Returns "Unprintable error" for a code without a message of its own.
std::string_view error_message(int code);

inline std::string_view error_message(ErrorCode code) {
    return error_message(static_cast<int>(code));
}

}  // namespace qav
