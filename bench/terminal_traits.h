#pragma once

#include <string>

#include "bench/floor_model.h"

namespace qav::bench {

// What the terminfo description of `term` says the terminal can do, read on its own (not
// through the programs' host), and the colours the programs send there. Unknown names get the
// traits of xterm-256color.
TerminalTraits terminal_traits(const std::string& term);

}  // namespace qav::bench
