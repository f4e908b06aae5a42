#include <windows.h>

#include <memory>

#include "host/windows_host.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"
#include "runtime/startup.h"

namespace qav {

int run_section(int argc, char** argv, void (*start)()) {
    // The hand-over passes on the command line as Windows gave it, not these.
    (void)argc;
    (void)argv;
    std::unique_ptr<WindowsHost> host;
    try {
        host = std::make_unique<WindowsHost>();
    } catch (const ConsoleFailure&) {
        constexpr char message[] = "\r\nError during run-time initialization\r\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), message, sizeof message - 1, &written, nullptr);
        return 1;
    }
    install_console(*host);
    start();
    end_program();
}

}  // namespace qav
