/*
 * Starts the lubricants program, giving run_section the command line and program_start and
 * returning its result as the exit status.
 */
#include "runtime/program_control.h"
#include "runtime/startup.h"
#include "sections/lubricants/program.h"

namespace qav {
const std::string_view module_name = "QAVLUBES";
}

int main(int argc, char** argv) {
    return qav::run_section(argc, argv, qav::lubricants::program_start);
}
