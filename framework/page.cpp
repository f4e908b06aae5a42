/*
 * Prints whole screens through the console: a page is cleared, filled and closed by a footer whose
 * wait for a key holds it until the next one replaces it.
 */
#include "framework/page.h"

#include "runtime/console.h"

namespace qav {

void clear_page() {
    clear_screen();
    // These blank lines push the text that follows down the screen.
    for (int i = 1; i <= 15; ++i) print_line("");
}

void page_footer() {
    print_line("");
    print_inline(footer_time_label);
    // Time and date are taken before the wait, so they stand still while the page is shown.
    print_inline(clock_time());
    print_inline(footer_date_label);
    print_inline(clock_date());
    print_line("");
    wait_key();
}

void menu_prompt() {
    print_line("");
    print_line("                   Please press the number for what you");
    print_line("                   want information on and press ENTER.");
    print_line("");
}

void invalid_answer() {
    clear_page();
    print_line("                         You entered an answer I can't");
    print_line("                         understand. I 'm just a dumb");
    print_line("                         computer. You have to enter");
    print_line("                         one of the numbers I asked for.");
    print_line("");
    print_line("                              Try again please!");
    page_footer();
}

void show_page(const Page& page) {
    clear_page();
    for (std::string_view line : page.lines) print_line(line);
    page_footer();
}

void show_topic(const Topic& topic) {
    // A topic without pages shows nothing and waits for no key.
    for (const Page& page : topic.pages) show_page(page);
}

}  // namespace qav
