#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/page.h"

namespace qav {

struct SectionMenu;

struct ShowTopic {
    const Topic* topic;
};
struct NothingHere {};
struct RunProgram {
    std::string_view file_name;
};
struct OpenMenu {
    const SectionMenu* menu;
};
struct ReturnToMenu {};
struct SetColours {
    std::int16_t foreground;
    std::int16_t background;
};
struct ExitProgram {};

// What a menu number stands for. A default-constructed action is "no action": the number gets
// the invalid-answer notice.
using MenuAction = std::variant<std::monostate, ShowTopic, NothingHere, RunProgram, OpenMenu,
                                ReturnToMenu, SetColours, ExitProgram>;

inline constexpr int menu_numbers = 30;

// A menu's actions by menu number, 1 to 30; a number not given one has no action.
class MenuActions {
  public:
    // Throws std::out_of_range for a number outside 1 to 30.
    MenuActions& set(int number, MenuAction action);
    // The same action for each of the numbers first to last.
    MenuActions& set(int first, int last, MenuAction action);
    // No action for a number outside 1 to 30.
    const MenuAction& of(int number) const;

  private:
    std::array<MenuAction, menu_numbers> actions_{};
};

struct SectionMenu {
    std::span<const std::string_view> lines;
    MenuActions actions;
    // The section's nothing-here notice, shown for NothingHere.
    const Topic* nothing_here = nullptr;

    const MenuAction& action(int number) const { return actions.of(number); }
};

// One menu entry as a line prints it, "12. History of Oxbree": from its number's first digit to
// the last character of its title, 1-based columns.
struct LineEntry {
    int first_column;
    int last_column;
    int number;

    friend bool operator==(const LineEntry&, const LineEntry&) = default;
};

// The entries of one menu line, left to right. An entry is a number from 1 to 30 that no
// digit comes before, followed by a full stop or by two blanks and its title (the menus print
// both); its title runs to the last character before the next entry or the line's end.
std::vector<LineEntry> line_entries(std::string_view line);
// The same into `into`, for the menu's every pass, which allocates nothing; returns how many.
// An entry takes at least two columns ("1."), so a line of 80 holds no more than 40.
inline constexpr std::size_t max_line_entries = 40;
std::size_t line_entries(std::string_view line, std::span<LineEntry, max_line_entries> into);

inline constexpr std::string_view answer_prompt = "                             Your answer is  ";

// The menu's screen up to its prompt: the page cleared, the menu's lines, the request for a
// number. Each line's entries are placed where a click chooses them.
void show_menu(const SectionMenu& menu);

// Shows the menu, reads a number and carries out its action, pass after pass; returns only
// when a ReturnToMenu action ends it.
void run_menu(const SectionMenu& menu);

}  // namespace qav
