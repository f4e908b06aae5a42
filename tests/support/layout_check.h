#pragma once

// Checks of the sections' text against the layouts the editors gave for it, and a readable
// form of a menu action for comparing menus.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/menu.h"

namespace qav::testing {

// One line of a layout: its leading blanks (none for an empty line) and, where the layout
// gives it, its exact length.
struct LineLayout {
    std::optional<std::size_t> blanks;
    std::optional<std::size_t> length;
};

// Reads a layout written as the editors write it: one token a line, "-" for an empty line,
// "N" for N leading blanks or "N:L" for N leading blanks and L characters in all.
std::vector<LineLayout> parse_layout(std::string_view text);

// The layout of stored lines in that notation, the lengths given where `lengths` says so: what
// a layout table's entry for a new page is, printed rather than counted by hand.
std::string layout_of(std::span<const std::string_view> lines, bool lengths = false);

std::size_t leading_blanks(std::string_view line);
std::size_t trailing_blanks(std::string_view line);

// An empty line is stored as the empty string; every other line has text after its blanks.
void expect_line_matches(std::string_view line, const LineLayout& layout);

std::string describe(const MenuAction& action);

// Checks every number from -1 to 31 against the expected actions; the rest have none.
void expect_actions(const SectionMenu& menu, const std::map<int, MenuAction>& expected);

}  // namespace qav::testing
