/*
 * Defines the module name of the test program as QAVTESTS.
 */
#include "runtime/program_control.h"

namespace qav {
const std::string_view module_name = "QAVTESTS";
}
