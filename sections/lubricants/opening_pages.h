#pragma once

#include "framework/page.h"

namespace qav::lubricants {

extern const Page banner_page;
extern const Page first_notice_page;
extern const Page second_notice_page;

// The banner and the two notice pages, one key each.
void show_opening_pages();

}  // namespace qav::lubricants
