#pragma once

#include "framework/menu.h"

namespace qav::lubricants {

extern const SectionMenu lubricants_menu;
extern const Topic nothing_here_topic;

// The opening pages, then the lubricants menu for the rest of the program's life.
void program_start();

}  // namespace qav::lubricants
