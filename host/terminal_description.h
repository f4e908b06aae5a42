#pragma once

#include "core/terminal_abilities.h"

namespace qav {

// The abilities of the terminal named `term` (the TERM variable), read from the system's
// terminfo database; `colorterm` is the COLORTERM variable (either may be null).
//
// Where TERM is unset or empty, names no description, or names one whose cursor addressing
// is not ANSI's, the terminal is taken for a member of the xterm family, as before any
// description was read. Every ability is granted only where the description's string is the
// very sequence the frame writer sends.
TerminalAbilities read_terminal_abilities(const char* term, const char* colorterm);

}  // namespace qav
