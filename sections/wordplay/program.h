#pragma once

#include "framework/menu.h"

namespace qav::wordplay {

extern const SectionMenu word_play_menu;
extern const SectionMenu screen_colors_menu;

// The word-play menu, straight away: this section has no opening pages.
void program_start();

}  // namespace qav::wordplay
