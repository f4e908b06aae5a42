/*
 * Turns layout notation into LineLayout values and back, and compares stored lines and menu
 * actions with what a test expects. parse_layout feeds expect_line_matches, while layout_of writes
 * the same notation for failure messages. Menu actions are compared as the text that describe
 * makes of them, so a mismatch reads as words.
 */
#include "tests/support/layout_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace qav::testing {

std::vector<LineLayout> parse_layout(std::string_view text) {
    std::vector<LineLayout> layout;
    // The braces matter: with parentheses this would declare a function.
    std::istringstream in{std::string(text)};
    for (std::string token; in >> token;) {
        if (token == "-") {
            layout.push_back({std::nullopt, 0});
            continue;
        }
        const std::size_t colon = token.find(':');
        // Without a colon substr takes the whole token and the length stays unset, so "17" checks
        // blanks only and "17:53" both. A token that does not start with a number makes stoul
        // throw.
        LineLayout line{std::stoul(token.substr(0, colon)), std::nullopt};
        if (colon != std::string::npos) line.length = std::stoul(token.substr(colon + 1));
        layout.push_back(line);
    }
    return layout;
}

std::string layout_of(std::span<const std::string_view> lines, bool lengths) {
    std::string out;
    for (const std::string_view line : lines) {
        if (!out.empty()) out += ' ';
        if (line.empty()) {
            out += '-';
            continue;
        }
        out += std::to_string(leading_blanks(line));
        if (lengths) out += ':' + std::to_string(line.size());
    }
    return out;
}

std::size_t leading_blanks(std::string_view line) {
    // For a line of blanks only, find_first_not_of gives npos, the largest size_t, and min turns
    // it into the line's length.
    return std::min(line.find_first_not_of(' '), line.size());
}

std::size_t trailing_blanks(std::string_view line) {
    const std::size_t last = line.find_last_not_of(' ');
    return last == std::string_view::npos ? line.size() : line.size() - last - 1;
}

void expect_line_matches(std::string_view line, const LineLayout& layout) {
    if (!layout.blanks) {
        EXPECT_EQ(line, "");
    } else {
        // Also fails for an empty line, where both sides are 0.
        EXPECT_LT(leading_blanks(line), line.size()) << "a blank line stored with blanks";
        EXPECT_EQ(leading_blanks(line), *layout.blanks);
    }
    if (layout.length) {
        EXPECT_EQ(line.size(), *layout.length);
    }
}

std::string describe(const MenuAction& action) {
    std::ostringstream out;
    // The case numbers follow the order of MenuAction's alternatives; after a reordering std::get
    // would throw. A new alternative needs its own case, or it is described as an empty string and
    // any two of them compare equal.
    switch (action.index()) {
        case 0:
            out << "no action";
            break;
        case 1:
            // Prints the address, so two topics match only if they are the same object.
            out << "ShowTopic " << std::get<ShowTopic>(action).topic;
            break;
        case 2:
            out << "NothingHere";
            break;
        case 3:
            out << "RunProgram \"" << std::get<RunProgram>(action).file_name << '"';
            break;
        case 4:
            out << "OpenMenu " << std::get<OpenMenu>(action).menu;
            break;
        case 5:
            out << "ReturnToMenu";
            break;
        case 6: {
            const SetColours& c = std::get<SetColours>(action);
            out << "SetColours " << c.foreground << ',' << c.background;
            break;
        }
        case 7:
            out << "ExitProgram";
            break;
    }
    return out.str();
}

void expect_actions(const SectionMenu& menu, const std::map<int, MenuAction>& expected) {
    for (int number = -1; number <= 31; ++number) {
        SCOPED_TRACE("number " + std::to_string(number));
        const auto it = expected.find(number);
        EXPECT_EQ(describe(menu.action(number)),
                  describe(it == expected.end() ? MenuAction{} : it->second));
    }
}

}  // namespace qav::testing
