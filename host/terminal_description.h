#pragma once

#include "core/terminal/terminal_abilities.h"

namespace qav {

// The environment variables by which a terminal makes itself known; null where unset.
struct TerminalEnvironment {
    const char* term = nullptr;             // TERM: the description's name
    const char* colorterm = nullptr;        // COLORTERM: "truecolor" or "24bit" for 24-bit colour
    const char* xterm_version = nullptr;    // XTERM_VERSION, which xterm sets
    const char* vte_version = nullptr;      // VTE_VERSION, which VTE terminals set: 3600 for 0.36
    const char* kitty_window_id = nullptr;  // KITTY_WINDOW_ID, which kitty sets

    static TerminalEnvironment of_process();
};

// The abilities of the terminal that `environment` names, read from the system's terminfo
// database and extended with what the terminal is known to take where its description lags
// behind it.
//
// Where TERM is unset or empty, names no description, or names one whose cursor addressing
// is not ANSI's, the terminal is taken for a member of the xterm family, as before any
// description was read. Every ability is granted only where the description's string is the
// very sequence the frame writer sends.
TerminalAbilities read_terminal_abilities(const TerminalEnvironment& environment);

}  // namespace qav
