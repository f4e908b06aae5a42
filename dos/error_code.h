#pragma once

#include <string_view>

namespace qav {

// The failure numbers this system can raise; the values are the ones the report shows users
// and must stay as they are. Being an int underneath, an ErrorCode also holds any other
// number, which reports as an unprintable error.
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

// "Unprintable error" for a code without a message of its own.
std::string_view error_message(ErrorCode code);

}  // namespace qav
