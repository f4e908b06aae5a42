/*
 * Declares the topics that the section's menus point to, letting each be defined in another source
 * file.
 */
#pragma once

#include "framework/page.h"

namespace qav::wordplay {

extern const Topic homonyms_topic;
extern const Topic past_tenses_topic;
extern const Topic kids_ideas_topic;
extern const Topic nothing_here_topic;

}  // namespace qav::wordplay
