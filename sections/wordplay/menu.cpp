/*
 * Builds the word-play menu from its screen text and a table of actions for numbers 1 to 30, then
 * runs it as the section's entry point. Text and table are kept apart, so a new topic needs both a
 * line on the screen and an entry in menu_actions().
 */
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

MenuActions menu_actions() {
    MenuActions a;
    a.set(1, ShowTopic{&homonyms_topic});
    a.set(2, ShowTopic{&past_tenses_topic});
    // The numbers between the last topic and 27 have no line on the screen and share one action.
    a.set(3, 26, NothingHere{});
    a.set(27, ShowTopic{&kids_ideas_topic});
    a.set(28, OpenMenu{&screen_colors_menu});
    a.set(29, RunProgram{"QAVMAIN.EXE"});
    a.set(30, ExitProgram{});
    return a;
}

}  // namespace

// Building the table takes only the addresses of topics and menus defined elsewhere, so it does
// not matter which file's objects are initialised first.
const SectionMenu word_play_menu{menu_lines, menu_actions(), &nothing_here_topic};

void program_start() {
    run_menu(word_play_menu);
    end_program();
}

}  // namespace qav::wordplay
