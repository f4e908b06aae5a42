/*
 * Turns a Windows error number into the program's own terms with two plain look-ups: one switch
 * gives an ErrorCode for failed file work, the other a number with two texts for a failed program
 * start. They share only the constants below and keep no state. Each has a default, so an unlisted
 * number still gets an answer. The same number can mean different things in the two: 8 is
 * FileNotFound in the first, but 8 with empty texts in the second.
 */
#include "dos/windows_errors.h"

namespace qav {

namespace {

// The values of winerror.h, which are part of the system's binary interface.
enum : std::uint32_t {
    // The enum is unscoped, so its constants serve as case labels for a std::uint32_t without
    // casts.
    invalid_function = 1,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    arena_trashed = 7,
    not_enough_memory = 8,
    bad_environment = 10,
    bad_format = 11,
    outofmemory = 14,
    invalid_drive = 15,
    write_protect = 19,
    bad_unit = 20,
    not_ready = 21,
    crc = 23,
    seek = 25,
    not_dos_disk = 26,
    sector_not_found = 27,
    out_of_paper = 28,
    write_fault = 29,
    read_fault = 30,
    gen_failure = 31,
    sharing_violation = 32,
    lock_violation = 33,
    wrong_disk = 34,
    bad_netpath = 53,
    dev_not_exist = 55,
    bad_net_name = 67,
    sem_timeout = 121,
    invalid_exe_signature = 191,
    bad_exe_format = 193,
    exe_machine_type_mismatch = 216,
    elevation_required = 740,
    no_media_in_drive = 1112,
    io_device = 1117,
    device_not_connected = 1167,
    unrecognized_media = 1785,
    cant_access_file = 1920,
};

}  // namespace

ErrorCode windows_file_error(std::uint32_t error) {
    switch (error) {
        // A refusal of access (5) is kept apart from a locked, shared or write-protected file (32,
        // 33, 19), which gives PermissionDenied below.
        case access_denied:
        case cant_access_file:
        case elevation_required:
            return ErrorCode::PathFileAccessError;
        case too_many_open_files:
            return ErrorCode::TooManyFiles;
        case write_protect:
        case sharing_violation:
        case lock_violation:
            return ErrorCode::PermissionDenied;
        case invalid_drive:
        case bad_unit:
        case bad_netpath:
        case dev_not_exist:
        case bad_net_name:
        case device_not_connected:
            return ErrorCode::DeviceUnavailable;
        case not_ready:
        case no_media_in_drive:
            return ErrorCode::DiskNotReady;
        case not_dos_disk:
        case wrong_disk:
        case unrecognized_media:
            return ErrorCode::DiskMediaError;
        case out_of_paper:
            return ErrorCode::OutOfPaper;
        case write_fault:
            return ErrorCode::DeviceFault;
        case crc:
        case seek:
        case sector_not_found:
        case read_fault:
        case gen_failure:
        case io_device:
            return ErrorCode::DeviceIoError;
        case sem_timeout:
            return ErrorCode::DeviceTimeout;
        case file_not_found:
        case path_not_found:
        // Also takes numbers listed above but used only by windows_exec_failure, so 193 comes out
        // as FileNotFound here.
        default:
            return ErrorCode::FileNotFound;
    }
}

ExecFailure windows_exec_failure(std::uint32_t error) {
    switch (error) {
        case invalid_function:
        case bad_format:
        case invalid_exe_signature:
        case bad_exe_format:
        case exe_machine_type_mismatch:
            return ExecFailure{255, "run-time error R6006", "- bad format on exec"};
        case bad_environment:
            return ExecFailure{255, "run-time error R6007", "- bad environment on exec"};
        case arena_trashed:
            // Empty texts: only the number is handed on.
            return ExecFailure{7, {}, {}};
        case not_enough_memory:
        case outofmemory:
            // 14 is folded into 8, so both memory shortages look the same to the caller.
            return ExecFailure{8, {}, {}};
        default:
            return ExecFailure{255, "run-time error R6005", "- not enough memory on exec"};
    }
}

}  // namespace qav
