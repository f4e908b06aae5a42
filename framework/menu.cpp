#include "framework/menu.h"

#include <stdexcept>
#include <utility>

#include "core/std_compat.h"
#include "runtime/console.h"
#include "runtime/number_entry.h"
#include "runtime/program_control.h"

namespace qav {

namespace {

const MenuAction no_action{};

}  // namespace

MenuActions& MenuActions::set(int number, MenuAction action) {
    if (number < 1 || number > menu_numbers) throw std::out_of_range("no such menu number");
    actions_[static_cast<std::size_t>(number - 1)] = std::move(action);
    return *this;
}

MenuActions& MenuActions::set(int first, int last, MenuAction action) {
    for (int number = first; number <= last; ++number) set(number, action);
    return *this;
}

const MenuAction& MenuActions::of(int number) const {
    if (number < 1 || number > menu_numbers) return no_action;
    return actions_[static_cast<std::size_t>(number - 1)];
}

std::vector<LineEntry> line_entries(std::string_view line) {
    const auto digit = [&line](std::size_t at) {
        return at < line.size() && line[at] >= '0' && line[at] <= '9';
    };
    const auto letter = [&line](std::size_t at) {
        return at < line.size() && line[at] != ' ' && !(line[at] >= '0' && line[at] <= '9');
    };
    std::vector<LineEntry> entries;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (!digit(at) || (at > 0 && digit(at - 1))) continue;
        std::size_t end = at;
        int number = 0;
        while (digit(end) && end - at < 3) number = number * 10 + (line[end++] - '0');
        if (digit(end) || number < 1 || number > menu_numbers) continue;
        const bool full_stop = end < line.size() && line[end] == '.';
        const bool spaced = line.substr(end, 2) == "  " && letter(end + 2);
        if (!full_stop && !spaced) continue;
        if (!entries.empty()) {
            // The title before runs up to here, its blanks left out.
            std::size_t last = at;
            while (last > 0 && line[last - 1] == ' ') --last;
            entries.back().last_column = static_cast<int>(last);
        }
        entries.push_back({static_cast<int>(at) + 1, 0, number});
        at = end;
    }
    if (!entries.empty()) {
        std::size_t last = line.size();
        while (last > 0 && line[last - 1] == ' ') --last;
        entries.back().last_column = static_cast<int>(last);
    }
    return entries;
}

void show_menu(const SectionMenu& menu) {
    clear_page();
    for (std::string_view line : menu.lines) {
        for (const LineEntry& e : line_entries(line))
            place_menu_entry(e.first_column, e.last_column, e.number);
        print_line(line);
    }
    menu_prompt();
}

void run_menu(const SectionMenu& menu) {
    for (;;) {
        show_menu(menu);
        const int number = read_integer(answer_prompt);
        clear_menu_entries();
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
