#include "bench/terminal_traits.h"

// After our headers: term.h defines macros with short common names.
#include <curses.h>
#include <term.h>

namespace qav::bench {

namespace {

bool has_string(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

bool has_flag(const char* name) {
    return tigetflag(name) > 0;
}

}  // namespace

TerminalTraits terminal_traits(const std::string& term) {
    int error = 0;
    if (setupterm(term.c_str(), -1, &error) != OK) {
        if (term == "xterm-256color") return TerminalTraits{term};
        TerminalTraits fallback = terminal_traits("xterm-256color");
        fallback.name = term;
        return fallback;
    }
    TerminalTraits t;
    t.name = term;
    t.back_colour_erase = has_flag("bce");
    t.erase_characters = has_string("ech");
    t.scroll_region = has_string("csr");
    t.scroll_by_count = has_string("indn") && has_string("rin");
    t.move_to_column = has_string("hpa");
    t.move_to_row = has_string("vpa");
    t.down_by_count = has_string("cud");
    t.up_by_count = has_string("cuu");
    t.left_by_count = has_string("cub");
    t.backspace = has_string("cub1") && tigetstr("cub1")[0] == '\b';
    t.reverse_index = has_string("ri");
    t.insert_delete_lines = has_string("il") && has_string("dl");
    t.cursor_style = has_string("Ss");
    const int colours = tigetnum("colors");
    // As the programs choose: the 256-colour entries nearest the CGA colours where there are
    // so many; 24-bit colours are never claimed inside the benchmark's terminal.
    t.palette = colours >= 256  ? Palette::Indexed256
                : colours >= 16 ? Palette::Ansi16
                                : Palette::Ansi8;
    t.indexed = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    del_curterm(cur_term);
    return t;
}

}  // namespace qav::bench
