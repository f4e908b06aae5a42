/*
 * Shows a numbered menu, reads an answer and carries out the action tied to that number, until an
 * action asks to leave. Actions are variant values held in a table indexed by number, and run_menu
 * dispatches on the alternative found there.
 */
#include "framework/menu.h"

#include <stdexcept>
#include <utility>

#include "core/toolchain/std_compat.h"
#include "runtime/console.h"
#include "runtime/number_entry.h"
#include "runtime/program_control.h"

namespace qav {

namespace {

// Outlives every call, so of() can return a reference to it for a number outside the table.
const MenuAction no_action{};

}  // namespace

MenuActions& MenuActions::set(int number, MenuAction action) {
    if (number < 1 || number > menu_numbers) throw std::out_of_range("no such menu number");
    actions_[static_cast<std::size_t>(number - 1)] = std::move(action);
    return *this;
}

// Both ends are included, and first > last sets nothing. A number out of range throws midway,
// leaving the earlier ones set.
MenuActions& MenuActions::set(int first, int last, MenuAction action) {
    for (int number = first; number <= last; ++number) set(number, action);
    return *this;
}

const MenuAction& MenuActions::of(int number) const {
    if (number < 1 || number > menu_numbers) return no_action;
    return actions_[static_cast<std::size_t>(number - 1)];
}

void show_menu(const SectionMenu& menu) {
    clear_page();
    for (std::string_view line : menu.lines) print_line(line);
    menu_prompt();
}

// OpenMenu recurses, so ReturnToMenu ends only the innermost menu and the one that opened it is
// shown again.
void run_menu(const SectionMenu& menu) {
    for (;;) {
        show_menu(menu);
        const int number = read_integer(answer_prompt);
        // A return inside a lambda would leave only the lambda, hence the flag.
        bool leave = false;
        std::visit(Overloaded{
                       [](std::monostate) { invalid_answer(); },
                       [](const ShowTopic& a) { show_topic(*a.topic); },
                       [&menu](const NothingHere&) {
                           if (menu.nothing_here != nullptr) show_topic(*menu.nothing_here);
                       },
                       [](const RunProgram& a) { run_program(a.file_name); },
                       [](const OpenMenu& a) { run_menu(*a.menu); },
                       [&leave](const ReturnToMenu&) { leave = true; },
                       [](const SetColours& a) { set_colour(a.foreground, a.background); },
                       [](const ExitProgram&) { end_program(); },
                   },
                   menu.action(number));
        if (leave) return;
    }
}

}  // namespace qav
