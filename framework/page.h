#pragma once

#include <span>
#include <string_view>

namespace qav {

// A screenful of constant lines. Each line is stored exactly as printed, leading and
// trailing blanks included; an empty string is a blank line.
struct Page {
    std::span<const std::string_view> lines;
};

// The pages shown for one menu number, in order.
struct Topic {
    std::span<const Page> pages;
};

// The footer's fixed texts, printed around the time and the date.
inline constexpr std::string_view footer_time_label = " Time: ";
inline constexpr std::string_view footer_date_label =
    "       Please press any key to continue.      Date: ";

void clear_page();
void page_footer();
void menu_prompt();
void invalid_answer();
void show_page(const Page& page);
void show_topic(const Topic& topic);

}  // namespace qav
