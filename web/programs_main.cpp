// Both section programs in one WebAssembly module: they share all but their content, so the
// page downloads and caches the common code once. The page names the program to run.
#include <cstdlib>
#include <string_view>

#include "host/web_host.h"
#include "runtime/program_control.h"
#include "runtime/startup.h"
#include "sections/lubricants/program.h"
#include "sections/wordplay/program.h"

namespace qav {
// Asked of the page once, at start-up: the fatal-error report names the program shown.
const std::string_view module_name = web_program_name();
}  // namespace qav

int main(int argc, char** argv) {
    struct Program {
        std::string_view name;
        void (*start)();
    };
    constexpr Program programs[] = {{"QAVLUBES", qav::lubricants::program_start},
                                    {"QAVWORDS", qav::wordplay::program_start}};
    for (const Program& program : programs) {
        if (program.name == qav::module_name) return qav::run_section(argc, argv, program.start);
    }
    // The page offers only these; anything else is its fault, shown to the reader as one.
    std::abort();
}
