#include "dos/windows_errors.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qav {
namespace {

// Windows' own numbers (winerror.h), written out so the table is checked on any platform.
TEST(WindowsErrors, FileErrorsAsDosReportsThem) {
    struct Case {
        std::uint32_t error;
        ErrorCode want;
    };
    const Case cases[] = {
        {2, ErrorCode::FileNotFound},            // file not found
        {3, ErrorCode::FileNotFound},            // path not found: a missing directory too
        {4, ErrorCode::TooManyFiles},            // too many open files
        {5, ErrorCode::PathFileAccessError},     // access denied
        {1920, ErrorCode::PathFileAccessError},  // the file cannot be accessed
        {19, ErrorCode::PermissionDenied},       // write-protected
        {32, ErrorCode::PermissionDenied},       // sharing violation
        {33, ErrorCode::PermissionDenied},       // lock violation
        {15, ErrorCode::DeviceUnavailable},      // no such drive
        {20, ErrorCode::DeviceUnavailable},      // unknown unit
        {53, ErrorCode::DeviceUnavailable},      // network path not found
        {21, ErrorCode::DiskNotReady},           // drive not ready
        {1112, ErrorCode::DiskNotReady},         // no medium in the drive
        {26, ErrorCode::DiskMediaError},         // not a DOS disk
        {28, ErrorCode::OutOfPaper},
        {29, ErrorCode::DeviceFault},      // write fault
        {23, ErrorCode::DeviceIoError},    // data error (CRC)
        {30, ErrorCode::DeviceIoError},    // read fault
        {31, ErrorCode::DeviceIoError},    // general failure
        {1117, ErrorCode::DeviceIoError},  // I/O device error
        {121, ErrorCode::DeviceTimeout},   // semaphore timeout
        {123, ErrorCode::FileNotFound},    // any other reason
        {0xFFFFFFFF, ErrorCode::FileNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows_file_error(c.error), c.want) << "error " << c.error;
    }
}

TEST(WindowsErrors, ExecFailuresGiveTheRunTimeMessagesAndCodes) {
    struct Case {
        std::uint32_t error;
        int exit_code;
        std::string_view first_line;
    };
    const Case cases[] = {
        {193, 255, "run-time error R6006"},  // not a valid application
        {11, 255, "run-time error R6006"},   // bad format
        {1, 255, "run-time error R6006"},    // invalid function
        {216, 255, "run-time error R6006"},  // for another machine
        {10, 255, "run-time error R6007"},   // bad environment
        {7, 7, ""},                          // memory control blocks destroyed
        {8, 8, ""},                          // not enough memory
        {14, 8, ""},                         // out of memory
        {2, 255, "run-time error R6005"},    // anything else
        {5, 255, "run-time error R6005"},
    };
    for (const Case& c : cases) {
        const ExecFailure failure = windows_exec_failure(c.error);
        EXPECT_EQ(failure.exit_code, c.exit_code) << "error " << c.error;
        EXPECT_EQ(failure.first_line, c.first_line) << "error " << c.error;
        EXPECT_EQ(failure.second_line.empty(), c.first_line.empty()) << "error " << c.error;
    }
}

}  // namespace
}  // namespace qav
