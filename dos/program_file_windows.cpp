#include <windows.h>

#include <string>
#include <string_view>

#include "dos/program_file.h"
#include "dos/windows_errors.h"

namespace qav {

namespace {

// The error table is built without a platform header, so its literal numbers can be held against
// the real constants only where windows.h is included.
static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_ACCESS_DENIED == 5 &&
                  ERROR_BAD_EXE_FORMAT == 193 && ERROR_NOT_ENOUGH_MEMORY == 8,
              "the error table holds winerror.h's numbers");

// Converts in two passes: the first call, given no buffer, returns the length, the second fills a
// string of that size. The byte count is passed explicitly, so no terminator is counted. Empty
// input returns early because the system call rejects a length of zero.
std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool has_program_extension(std::string_view path) {
    if (path.size() < 4) return false;
    std::string extension;
    for (char c : path.substr(path.size() - 4)) extension += ascii_upper(c);
    return extension == ".EXE" || extension == ".COM";
}

Located not_located(ErrorCode code) {
    return Located{{}, code, false};
}

Inspected not_inspected(ErrorCode code) {
    return Inspected{code, false, false, 0};
}

// Closes the handle on every return path of inspect_program; INVALID_HANDLE_VALUE, not null, is
// what CreateFileW returns on failure.
struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

}  // namespace

// Names have no case here: the spelling as written finds the same file as the completed one.
Located locate_program(std::string_view completed, const std::string& working_directory,
                       std::string_view /*as_written*/) {
    // At least one character must follow "C:\", so "C:\A" is the shortest name accepted.
    if (completed.size() < 4 || ascii_upper(completed[0]) != 'C' || completed[1] != ':' ||
        completed[2] != '\\') {
        return not_located(ErrorCode::FileNotFound);
    }
    std::string host_path = working_directory.empty() ? "." : working_directory;
    // back() needs a non-empty string, which the "." put in for an empty directory ensures.
    if (host_path.back() != '\\' && host_path.back() != '/') host_path += '\\';
    host_path += completed.substr(3);
    // Names have no case here, and the file system finds them as they are written.
    const DWORD attributes = GetFileAttributesW(wide(host_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return not_located(windows_file_error(GetLastError()));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return not_located(ErrorCode::PathFileAccessError);
    return Located{std::move(host_path), ErrorCode{}, true};
}

Inspected inspect_program(const std::string& host_path) {
    Handle file{CreateFileW(wide(host_path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return not_inspected(windows_file_error(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.h, &info))
        return not_inspected(windows_file_error(GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return not_inspected(ErrorCode::PathFileAccessError);
    // What stands for the execute bit: CreateProcess starts .EXE and .COM files.
    if (!has_program_extension(host_path)) return not_inspected(ErrorCode::PathFileAccessError);

    constexpr DWORD kHeaderSize = 28;
    unsigned char header[kHeaderSize] = {};
    DWORD count = 0;
    // ReadFile may deliver fewer bytes than asked for; success with zero bytes means end of file,
    // so a short file leaves count below 28.
    while (count < kHeaderSize) {
        DWORD got = 0;
        if (!ReadFile(file.h, header + count, kHeaderSize - count, &got, nullptr))
            return not_inspected(windows_file_error(GetLastError()));
        if (got == 0) break;
        count += got;
    }
    // The size comes in two 32-bit halves, and the high one must be widened before the shift: high
    // 1 and low 0 give 4294967296.
    const std::uintmax_t size =
        (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return inspect_header(header, count, size);
}

ExecFailure exec_failure(int host_error) {
    return windows_exec_failure(static_cast<std::uint32_t>(host_error));
}

}  // namespace qav
