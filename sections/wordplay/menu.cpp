#include "framework/menu.h"

#include "runtime/program_control.h"
#include "sections/wordplay/program.h"
#include "sections/wordplay/topics.h"

namespace qav::wordplay {

namespace {

// clang-format off
constexpr std::string_view menu_lines[] = {
    "         QAV's Papertrove                      Lexplay MENU",
    "========================================================================",
    " 1. Homnyms",
    " 2. Past Tenses",
    "",
    "",
    "",
    "",
    "                                                      27. Kid's Ideas",
    "                                                      28. Screen Colors",
    "                                                      29. Main Menu",
    "                                                      30. Exit to DOS",
};
// clang-format on

std::array<MenuAction, menu_numbers> menu_actions() {
    std::array<MenuAction, menu_numbers> a{};
    a[0] = ShowTopic{&homonyms_topic};
    a[1] = ShowTopic{&past_tenses_topic};
    for (int number = 3; number <= 26; ++number)
        a[static_cast<std::size_t>(number - 1)] = NothingHere{};
    a[26] = ShowTopic{&kids_ideas_topic};
    a[27] = OpenMenu{&screen_colors_menu};
    a[28] = RunProgram{"QAVMAIN.EXE"};
    a[29] = ExitProgram{};
    return a;
}

}  // namespace

const SectionMenu word_play_menu{menu_lines, menu_actions(), &nothing_here_topic};

void program_start() {
    run_menu(word_play_menu);
    end_program();
}

}  // namespace qav::wordplay
