#include "host/web_host.h"
#include "runtime/console_core.h"
#include "runtime/program_control.h"
#include "runtime/startup.h"

namespace qav {

int run_section(int argc, char** argv, void (*start)()) {
    (void)argc;
    (void)argv;
    // The program never ends by returning: it stops inside exit_process.
    static WebHost host;
    install_console(host);
    start();
    end_program();
}

}  // namespace qav
