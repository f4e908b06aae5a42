#include "framework/menu.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "core/toolchain/std_compat.h"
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

std::size_t line_entries(std::string_view line, std::span<LineEntry, max_line_entries> into) {
    std::size_t count = 0;
    const auto take = [&](const LineEntry& e) {
        if (count < into.size()) into[count++] = e;
    };
    const auto digit = [&line](std::size_t at) {
        return at < line.size() && line[at] >= '0' && line[at] <= '9';
    };
    const auto letter = [&line](std::size_t at) {
        return at < line.size() && line[at] != ' ' && !(line[at] >= '0' && line[at] <= '9');
    };
    // The last character of a title that ends before `end`, its blanks left out.
    const auto title_end = [&line](std::size_t end) {
        while (end > 0 && line[end - 1] == ' ') --end;
        return static_cast<int>(end);
    };
    std::optional<LineEntry> held;  // its title still runs on
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (!digit(at) || (at > 0 && digit(at - 1))) continue;
        std::size_t end = at;
        int number = 0;
        while (digit(end) && end - at < 3) number = number * 10 + (line[end++] - '0');
        if (digit(end) || number < 1 || number > menu_numbers) continue;
        const bool full_stop = end < line.size() && line[end] == '.';
        const bool spaced = line.substr(end, 2) == "  " && letter(end + 2);
        if (!full_stop && !spaced) continue;
        if (held) {
            held->last_column = title_end(at);
            take(*held);
        }
        held = LineEntry{static_cast<int>(at) + 1, 0, number};
        at = end;
    }
    if (held) {
        held->last_column = title_end(line.size());
        take(*held);
    }
    return count;
}

std::vector<LineEntry> line_entries(std::string_view line) {
    std::array<LineEntry, max_line_entries> found{};
    const std::size_t count = line_entries(line, found);
    return {found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count)};
}

void show_menu(const SectionMenu& menu) {
    clear_page();
    for (std::string_view line : menu.lines) {
        std::array<LineEntry, max_line_entries> found{};
        const std::size_t count = line_entries(line, found);
        for (std::size_t i = 0; i < count; ++i)
            place_menu_entry(found[i].first_column, found[i].last_column, found[i].number);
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
