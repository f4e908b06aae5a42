#pragma once

#include "core/terminal/terminal_abilities.h"
#include "core/terminal/terminal_query.h"
#include "host/terminal_description.h"

namespace qav {

// What is worth asking the terminal that `environment` names, whose description gave
// `described`: what that leaves in doubt, unless the terminal is one that asking cannot tell
// more of (a multiplexer, which answers for itself; the linux console; a hardware terminal,
// which may show a question it does not know). Nothing where the description says it all.
TerminalDoubts doubts_worth_asking(const TerminalEnvironment& environment,
                                   const ScreenAbilities& described);

// Whether COLORTERM says the terminal shows 24-bit colour.
bool truecolor_claimed(const TerminalEnvironment& environment);

}  // namespace qav
