/*
 * Starts the word-play section: main hands the command line and program_start to run_section and
 * returns its result.
 */
#include "runtime/program_control.h"
#include "runtime/startup.h"
#include "sections/wordplay/program.h"

namespace qav {
const std::string_view module_name = "QAVWORDS";
}

int main(int argc, char** argv) {
    return qav::run_section(argc, argv, qav::wordplay::program_start);
}
