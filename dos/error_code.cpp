/*
 * Maps error numbers to the fixed texts shown for them, with one shared text for numbers that
 * match no case.
 */
#include "dos/error_code.h"

namespace qav {

// The views returned refer to string literals, so they stay valid for the whole run and callers
// may keep them without copying.
std::string_view error_message(ErrorCode code) {
    switch (code) {
        case ErrorCode::IllegalFunctionCall:
            return "Illegal function call";
        case ErrorCode::Overflow:
            return "Overflow";
        case ErrorCode::TypeMismatch:
            return "Type mismatch";
        case ErrorCode::DeviceTimeout:
            return "Device timeout";
        case ErrorCode::DeviceFault:
            return "Device fault";
        case ErrorCode::OutOfPaper:
            return "Out of paper";
        case ErrorCode::FileNotFound:
            return "File not found";
        case ErrorCode::DeviceIoError:
            return "Device I/O error";
        case ErrorCode::InputPastEndOfFile:
            return "Input past end of file";
        case ErrorCode::BadFileName:
            return "Bad file name";
        case ErrorCode::TooManyFiles:
            return "Too many files";
        case ErrorCode::DeviceUnavailable:
            return "Device unavailable";
        case ErrorCode::PermissionDenied:
            return "Permission denied";
        case ErrorCode::DiskNotReady:
            return "Disk not ready";
        case ErrorCode::DiskMediaError:
            return "Disk-media error";
        case ErrorCode::PathFileAccessError:
            return "Path/File access error";
    }
    // Reached by falling out of the switch, which has no default label, so a compiler can warn
    // when a new enumerator lacks a case. ErrorCode{} holds 0, for example, and ends here.
    return "Unprintable error";
}

}  // namespace qav
