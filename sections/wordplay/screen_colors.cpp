/*
 * Builds the screen colours menu, which the word-play menu opens by number 28. Numbers 1 to 28
 * each take a pair from colour_pairs, while 29 and 30 are set by hand to leave the menu or the
 * program. The screen text spells out the same pairs separately, so a change to one must be made
 * in the other.
 */
#include <iterator>

#include "framework/menu.h"
#include "sections/wordplay/program.h"
#include "sections/wordplay/topics.h"

namespace qav::wordplay {

namespace {

// clang-format off
constexpr std::string_view menu_lines[] = {
    "     If the screen becomes unreadable, just hit another number and enter.",
    "",
    "                     QAV's Anthologium   Screen Colors MENU",
    "========================================================================",
    " 1. Color 1, 0           11. Color 5, 0               21. Color 4, 7",
    " 2. Color 0, 1           12. Color 0, 5               22. Color 7, 4",
    " 3. Color 0, 2           13. Color 6, 0               23. Color 5, 7",
    " 4  Color 2, 0           14. Color 0, 6               24. Color 7, 5",
    " 5. Color 0, 7           15. Color 1, 7               25. Color 6, 7",
    " 6. Color 7, 0           16. Color 7, 1               26. Color 7, 6",
    " 7. Color 0, 8           17. Color 2, 7               27. Color 8, 7",
    " 8. Color 8, 0           18. Color 7, 2               28. Color 7, 8",
    " 9. Color 0, 9           19. Colo3 3, 7               29. Lex Play Menu",
    "10. Color 9, 0           20. Color 7, 3               30. Exit to DOS",
};

// Foreground and background of numbers 1 to 28, in couples: the second of each couple is
// the first with the two colours swapped.
constexpr SetColours colour_pairs[28] = {
    {1, 0}, {0, 1}, {0, 2}, {2, 0}, {0, 7}, {7, 0}, {0, 8}, {8, 0}, {0, 9}, {9, 0},
    {5, 0}, {0, 5}, {6, 0}, {0, 6}, {1, 7}, {7, 1}, {2, 7}, {7, 2}, {3, 7}, {7, 3},
    {4, 7}, {7, 4}, {5, 7}, {7, 5}, {6, 7}, {7, 6}, {8, 7}, {7, 8},
};
// clang-format on

MenuActions menu_actions() {
    MenuActions a;
    // Menu numbers start at 1 and the array at 0: number 15 takes colour_pairs[14], which is {1,
    // 7}, as its line on the screen says. std::ssize is signed, so the comparison with an int does
    // not mix signedness.
    for (int number = 1; number <= std::ssize(colour_pairs); ++number)
        a.set(number, colour_pairs[number - 1]);
    a.set(29, ReturnToMenu{});
    a.set(30, ExitProgram{});
    return a;
}

}  // namespace

const SectionMenu screen_colors_menu{menu_lines, menu_actions(), &nothing_here_topic};

}  // namespace qav::wordplay
