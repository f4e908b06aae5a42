/*
 * Shows the section's opening pages and then runs its numbered menu. menu_lines is what the reader
 * sees and menu_actions() is what the numbers do; nothing but the numbers ties the two together,
 * so an item that is added, moved or renumbered must be changed in both.
 */
#include "framework/menu.h"

#include "runtime/program_control.h"
#include "sections/lubricants/articles.h"
#include "sections/lubricants/opening_pages.h"
#include "sections/lubricants/program.h"

namespace qav::lubricants {

namespace {

// clang-format off
constexpr std::string_view menu_lines[] = {
    "    QAV's Papertrove                                  Oxbree MENU",
    "========================================================================",
    " 1. History of Synthetics11. Lifetime Air Filters",
    " 2. Use Less Gas         12. History of Oxbree",
    " 3. Grease               13. 2-Cycle Oil",
    " 4. More than Oil        14. Engine Flush",
    " 5. Not in oil Business  15. When NOT to use Oxbree",
    " 6. Oxbree, Cold Weather 16. Relationship with Oxbree",
    " 7. Oxbree, Hot Weather",
    " 8. Becoming Involved",
    " 9. Change Oil Less!                                  29. Main Menu",
    "10. Better Oil Filters                                30. Exit to DOS",
};

constexpr std::string_view nothing_here_lines[] = {
    "             There is nothing in this section of QAV's Papertrove",
    "                               in this issue.",
    "",
    "                 Watch future issues of QAV's Papertrove for",
    "                         articles on this topic.",
};
// clang-format on

constexpr Page nothing_here_pages[] = {{nothing_here_lines}};

// Gives the numbers from 1 to 30 an action apiece. Items 6, 15 and 29 start separate programs,
// while the articles are shown from this one. The screen lists nothing between 16 and 29, so 17 to
// 28 share NothingHere, which carries no topic of its own; a reader who types 20 lands in that
// range.
MenuActions menu_actions() {
    MenuActions a;
    a.set(1, ShowTopic{&history_of_synthetics_topic});
    a.set(2, ShowTopic{&use_less_gas_topic});
    a.set(3, ShowTopic{&grease_topic});
    a.set(4, ShowTopic{&more_than_oil_topic});
    a.set(5, ShowTopic{&not_in_oil_business_topic});
    a.set(6, RunProgram{"QAVCOLD.exe"});
    a.set(7, ShowTopic{&hot_weather_topic});
    a.set(8, ShowTopic{&becoming_involved_topic});
    a.set(9, ShowTopic{&change_oil_less_topic});
    a.set(10, ShowTopic{&better_oil_filters_topic});
    a.set(11, ShowTopic{&lifetime_air_filters_topic});
    a.set(12, ShowTopic{&history_of_oxbree_topic});
    a.set(13, ShowTopic{&two_cycle_oil_topic});
    a.set(14, ShowTopic{&engine_flush_topic});
    a.set(15, RunProgram{"qavnot.exe"});
    a.set(16, ShowTopic{&relationship_topic});
    a.set(17, 28, NothingHere{});
    a.set(29, RunProgram{"QAVMAIN.EXE"});
    a.set(30, ExitProgram{});
    return a;
}

}  // namespace

const Topic nothing_here_topic{nothing_here_pages};

// The action table is built once, when this object is initialized. It is given only the addresses
// of topics defined in other files, and an address does not depend on which file is initialized
// first.
const SectionMenu lubricants_menu{menu_lines, menu_actions(), &nothing_here_topic};

// end_program() is reached only if run_menu() returns.
void program_start() {
    show_opening_pages();
    run_menu(lubricants_menu);
    end_program();
}

}  // namespace qav::lubricants
