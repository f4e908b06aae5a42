#include "host/web_host.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>

// The page's half of the host, in web_host.js.
extern "C" {
void qav_web_write(const char* bytes, std::size_t size);
int qav_web_read(char* into, int max);
void qav_web_wait(int timeout_ms);
void qav_web_local_time(int* fields);
void qav_web_exit(int code);
int qav_web_program(char* into, int max);
}

namespace qav {

namespace {

// Stands for C:\, which holds nothing here (has_files).
constexpr char disk_folder[] = "/disk";

}  // namespace

std::string_view web_program_name() {
    static char name[16];
    static const int size = qav_web_program(name, sizeof name);
    return std::string_view(name, static_cast<std::size_t>(size));
}

void WebHost::write_output(std::string_view bytes) {
    qav_web_write(bytes.data(), bytes.size());
}

ReadStatus WebHost::read_input(std::string& into, std::size_t max) {
    char buffer[64];
    const int want = static_cast<int>(max < sizeof buffer ? max : sizeof buffer);
    const int n = qav_web_read(buffer, want);
    if (n <= 0) return ReadStatus::Nothing;
    into.append(buffer, static_cast<std::size_t>(n));
    return ReadStatus::Data;
}

bool WebHost::wait_for_input(int timeout_ms) {
    // The page's terminal keeps what it shows: it never needs a repaint.
    qav_web_wait(timeout_ms);
    return false;
}

void WebHost::pause_ms(int milliseconds) {
    // Keys that come meanwhile wait in the page.
    emscripten_sleep(static_cast<unsigned>(milliseconds));
}

LocalTime WebHost::local_time() const {
    int f[7] = {};
    qav_web_local_time(f);
    return LocalTime{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

void WebHost::exit_process(int code) {
    // The page shows the exit code; the program stays stopped here for good.
    qav_web_exit(code);
    std::abort();
}

int WebHost::exec(const std::string& path) {
    (void)path;
    return ENOSYS;  // nothing is ever found to start here
}

std::string WebHost::working_directory() const {
    return disk_folder;
}

}  // namespace qav
