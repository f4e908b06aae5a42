#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "dos/program_file.h"

namespace qav {

namespace {

constexpr std::string_view kExe = ".EXE";

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           equal_ignoring_case(s.substr(s.size() - suffix.size()), suffix);
}

bool not_there(int errno_value) {
    return errno_value == ENOENT || errno_value == ENOTDIR;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// The outcome of matching one DOS component in one host directory.
struct Match {
    std::string name;  // the host entry's name when found
    int failure;       // 0, or the errno that stood in the way of looking
    bool passed_over;  // something of that name is there but is no program
};

// A directory component must be a directory. A program is what execve could run: a regular
// file, or a link to one. A directory, a link that leads nowhere or in a circle, a pipe or a
// device of that name is passed over, so that it does not hide a later candidate.
bool acceptable(const std::string& path, bool want_directory, Match& match) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (!not_there(errno) && errno != ELOOP) match.failure = errno;
        return false;
    }
    if (want_directory) return S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) return true;
    match.passed_over = true;
    return false;
}

// The names a component is tried by before the directory is listed: as written, then as DOS
// upper-cases it. Both need only the search (execute) right on the directory; the listing
// needs the read right as well.
Match match_entry(const std::string& directory, std::string_view written, std::string_view name,
                  bool want_directory) {
    Match match{{}, 0, false};
    const std::string wanted(name);
    for (const std::string& direct : {std::string(written), wanted}) {
        if (acceptable(directory + "/" + direct, want_directory, match)) {
            match.name = direct;
            match.failure = 0;
            return match;
        }
        if (written == name) break;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
    if (!dir) {
        if (!not_there(errno)) match.failure = errno;
        return match;
    }
    // Several host names can fold to the same DOS name; the smallest one wins so that the
    // same file is started every time, whatever order the directory lists them in.
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir.get())) {
        std::string_view candidate = entry->d_name;
        if (candidate == wanted || candidate == written || !equal_ignoring_case(candidate, wanted))
            continue;
        if (best && candidate >= *best) continue;
        Match ignored{{}, 0, false};
        if (acceptable(directory + "/" + std::string(candidate), want_directory, ignored)) {
            best = std::string(candidate);
        }
        match.passed_over = match.passed_over || ignored.passed_over;
    }
    if (best) {
        match.name = *best;
        match.failure = 0;
    }
    return match;
}

// When no rule found a program: what stood in the way of looking, else what was passed over
// (a directory of the program's name cannot be started), else nothing is there.
ErrorCode not_found_error(const Match& match) {
    if (match.failure != 0) return file_error(match.failure);
    if (match.passed_over) return ErrorCode::PathFileAccessError;
    return ErrorCode::FileNotFound;
}

Located not_located(ErrorCode code) {
    return Located{{}, code, false};
}
Inspected not_inspected(ErrorCode code) {
    return Inspected{code, false, false, 0};
}

std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> components;
    for (;;) {
        const std::size_t end = path.find('\\');
        components.push_back(path.substr(0, end));
        if (end == std::string_view::npos) return components;
        path.remove_prefix(end + 1);
    }
}
}  // namespace

Located locate_program(std::string_view completed, const std::string& working_directory,
                       std::string_view as_written) {
    if (completed.size() < 3 || ascii_upper(completed[0]) != 'C' || completed[1] != ':' ||
        completed[2] != '\\') {
        return not_located(ErrorCode::FileNotFound);
    }
    const std::vector<std::string_view> components = split_components(completed.substr(3));
    // A spelling that is not the same name component for component is not the name.
    std::vector<std::string_view> written = components;
    if (as_written.size() == completed.size() && equal_ignoring_case(as_written, completed)) {
        written = split_components(as_written.substr(3));
    }

    std::string host_path = working_directory.empty() ? "." : working_directory;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string_view component = components[i];
        if (component.empty()) return not_located(ErrorCode::FileNotFound);
        const bool last = i + 1 == components.size();
        Match match = match_entry(host_path, written[i], component, !last);
        if (match.name.empty() && last && ends_with_ignoring_case(component, kExe) &&
            component.size() > kExe.size()) {
            const Match earlier = match;
            const std::size_t bare = component.size() - kExe.size();
            match = match_entry(host_path, written[i].substr(0, bare), component.substr(0, bare),
                                false);
            if (match.failure == 0) match.failure = earlier.failure;
            match.passed_over = match.passed_over || earlier.passed_over;
        }
        if (match.name.empty()) return not_located(not_found_error(match));
        if (host_path.back() != '/') host_path += '/';
        host_path += match.name;
    }
    return Located{std::move(host_path), ErrorCode{}, true};
}

ErrorCode file_error(int errno_value) {
    switch (errno_value) {
        case EACCES:
        case EPERM:
            return ErrorCode::PathFileAccessError;
        case EMFILE:
        case ENFILE:
            return ErrorCode::TooManyFiles;
        case EIO:
            return ErrorCode::DeviceIoError;
        case ENXIO:
        case ENODEV:
            return ErrorCode::DeviceUnavailable;
#ifdef ENOMEDIUM
        case ENOMEDIUM:
            return ErrorCode::DiskNotReady;
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE:
            return ErrorCode::DiskMediaError;
#endif
        case EROFS:
            return ErrorCode::PermissionDenied;
        default:
            return ErrorCode::FileNotFound;
    }
}
Inspected inspect_program(const std::string& host_path) {
    // O_NONBLOCK keeps a FIFO from holding the open; it has no effect on regular files.
    FileDescriptor fd(open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return not_inspected(file_error(errno));

    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return not_inspected(file_error(errno));
    if (!S_ISREG(st.st_mode)) return not_inspected(ErrorCode::PathFileAccessError);
    // Effective ids, as execve will judge them; root too needs an execute bit.
    if (faccessat(AT_FDCWD, host_path.c_str(), X_OK, AT_EACCESS) != 0) {
        return not_inspected(file_error(errno));
    }

    constexpr std::size_t kHeaderSize = 28;
    unsigned char header[kHeaderSize] = {};
    std::size_t count = 0;
    while (count < kHeaderSize) {
        const ssize_t got = read(fd.get(), header + count, kHeaderSize - count);
        if (got < 0) {
            if (errno == EINTR) continue;
            return not_inspected(file_error(errno));
        }
        if (got == 0) break;
        count += static_cast<std::size_t>(got);
    }

    return inspect_header(header, count, static_cast<std::uintmax_t>(st.st_size));
}

ExecFailure exec_failure(int errno_value) {
    switch (errno_value) {
        case ENOEXEC:
            return ExecFailure{255, "run-time error R6006", "- bad format on exec"};
        case E2BIG:
            return ExecFailure{255, "run-time error R6007", "- bad environment on exec"};
        case ENOMEM:
            return ExecFailure{8, {}, {}};
        default:
            return ExecFailure{255, "run-time error R6005", "- not enough memory on exec"};
    }
}

}  // namespace qav
