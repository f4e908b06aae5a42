/*
 * Ends the program: normally, after a reported failure, on a break, or by starting another program
 * in its place. Endings that report something write to the console and may wait for a key; only
 * then is the console released, which gives the terminal back. The host makes the exit, and text
 * after the release goes straight to it.
 */
#include "runtime/program_control.h"

#include <cstdlib>
#include <string>

#include "dos/program_file.h"
#include "runtime/console_core.h"

namespace qav {

namespace {

constexpr std::string_view hit_any_key = "Hit any key to return to system";
// Long enough that a key already on its way does not answer a question the user has not seen.
constexpr int pause_before_key_ms = 200;

// Termination step 1, for endings that report something.
void wait_for_acknowledgement() {
    // With either side redirected the wait is skipped and the ending goes on at once.
    Console& c = console();
    if (c.input_redirected() || c.output_redirected()) return;
    c.end_line();
    c.print_inline(hit_any_key);
    // Shown now, since idle() is not reached until after the pause; keys typed before the pause
    // ends are then dropped.
    c.present();
    c.host().pause_ms(pause_before_key_ms);
    c.discard_typed_keys();
    Key key;
    for (;;) {
        const KeyStatus status = c.next_key(key);
        if (status == KeyStatus::Key) break;
        if (status == KeyStatus::EndOfInput) return;  // the terminal has hung up
        c.idle();
    }
    c.end_line();
}

[[noreturn]] void terminate(int exit_code) {
    Console& c = console();
    c.release();
    c.host().exit_process(exit_code);
    std::abort();  // exit_process does not come back
}

}  // namespace

std::string fault_address(const source_location& where) {
    // FNV-1a over the file's base name, folded to 16 bits, so the address does not depend on
    // where the source tree was built.
    std::string_view file = where.file_name();
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    std::uint32_t hash = 2166136261u;
    for (char ch : file) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 16777619u;
    }
    const unsigned segment = (hash >> 16) ^ (hash & 0xFFFF);
    std::string text;
    for (const unsigned part : {segment, static_cast<unsigned>(where.line())}) {
        if (!text.empty()) text += ':';
        for (int shift = 12; shift >= 0; shift -= 4)
            text += "0123456789ABCDEF"[(part >> shift) & 15];
    }
    return text;
}

void end_program() {
    terminate(0);
}

void fatal_error(ErrorCode code, source_location where) {
    Console& c = console();
    c.hide_cursor();
    c.end_line();
    std::string report(error_message(code));
    report += " in module ";
    report += module_name;
    report += " at address ";
    report += fault_address(where);
    c.print_inline(report);
    c.end_line();
    wait_for_acknowledgement();
    terminate(1);
}

void break_program() {
    Console& c = console();
    c.discard_typed_keys();
    c.hide_cursor();
    // The entry line has left the print cursor where its own cursor stood, so the echo lands
    // there.
    c.echo("*Break*");
    wait_for_acknowledgement();
    terminate(0);
}

// The name, directory and file checks come before the release, because fatal_error still needs the
// console; passing on `where` makes the reported address the caller's.
void run_program(std::string_view file_name, source_location where) {
    const NameResult name = complete_program_name(file_name);
    if (!name.ok) fatal_error(name.error, where);
    Console& c = console();
    const std::string directory = c.host().working_directory();
    if (directory.empty()) fatal_error(ErrorCode::DeviceUnavailable, where);
    const Located located = c.host().has_files()
                                ? locate_program(name.completed, directory, name.as_written)
                                : Located{{}, ErrorCode::FileNotFound, false};
    if (!located.ok) fatal_error(located.error, where);
    const Inspected inspected = inspect_program(located.host_path);
    if (!inspected.ok) fatal_error(inspected.error, where);

    // If exec comes back, the start failed: the message goes out through the host with its own
    // line ends, and an empty first_line leaves just the exit code.
    c.release();
    const ExecFailure failure = exec_failure(c.host().exec(located.host_path));
    if (!failure.first_line.empty()) {
        std::string message = "\r\n";
        message += failure.first_line;
        message += "\r\n";
        message += failure.second_line;
        message += "\r\n";
        c.host().write_output(message);
    }
    c.host().exit_process(failure.exit_code);
    std::abort();
}

}  // namespace qav
