/*
 * Starts a program on a POSIX terminal: it builds the host, installs the console on it and only
 * then calls start, and when start returns it goes on to end_program.
 */
#include "runtime/startup.h"

#include <unistd.h>

#include <memory>

#include "host/posix_host.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"

namespace qav {

int run_section(int argc, char** argv, void (*start)()) {
    std::unique_ptr<PosixHost> host;
    try {
        host = std::make_unique<PosixHost>(argc, argv);
    } catch (const StartupFailure&) {
        // Written straight to standard output, since no console is installed yet; the - 1 leaves
        // out the terminating zero.
        constexpr char message[] = "\r\nError during run-time initialization\r\n";
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, message, sizeof message - 1);
        return 1;
    }
    install_console(*host);
    start();
    end_program();
}

}  // namespace qav
