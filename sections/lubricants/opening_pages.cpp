/*
 * Holds the banner and two notices that greet the reader before the lubricants menu. Unlike the
 * articles, these are plain Pages rather than a Topic, and show_opening_pages() puts them up
 * itself, one after another. program_start() calls it ahead of run_menu(), so they appear at each
 * start of this program.
 */
#include "sections/lubricants/opening_pages.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view banner_lines[] = {
    "                       Welcome to QAV's Papertrove",
    "",
    "            A Monthly Magazine Filled With Useful Information",
    "",
    "                         By:  Harold J. Whitcomb",
    "",
    "",
    "                    Volume 1, No. 1       January 1994",
    "",
    "",
    "                            Copyright 1994 by",
    "                            Harold J. Whitcomb",
    "",
    "                    All the treasures of a paper trove,",
    "                             without the paper.",
};
// These are the terms for copying, and they require the notice to stay with the copies, so its
// wording is more than decoration.
constexpr std::string_view first_notice_lines[] = {
    "        If you find this magazine useful, please help to keep it",
    "        coming. This magazine's Subscription and Catalog menu",
    "        explains how to subscribe and how to buy single issues.",
    "",
    "           Please copy this floppy and pass it on to a friend.",
    "",
    "        You may copy this program and give it away to others, provided",
    "        that you charge no fees beyond the cost of the disk, that you",
    "        pass along all of the files together and unchanged, and that",
    "        this notice remains with them. The program may not be sold, or",
    "        bundled with another product for sale, without written consent",
    "        from the author. Users' groups and bulletin boards are welcome to",
    "        carry it on the same terms. For notes on using the programs,",
    "        look for the program-use information in the main menu's",
    "        selections.",
    "",
};
// The issue named with the price must agree with the date on the banner, and the file count
// describes the whole magazine, not this section. The article on the dealer relationship sends
// letters to the address shown here.
constexpr std::string_view second_notice_lines[] = {
    "        This section is only a small part of QAV's Papertrove,",
    "        a much larger magazine of 22 program files. Every section",
    "        can stand alone, but all of them are better together and",
    "        best of all when started up from the main menu.",
    "",
    "        To order the complete magazine on disk, send a check for $5.00",
    "        for the January 1994 issue to my mailing address:",
    "                                           H. J. Whitcomb",
    "                                           1418 Tanager Drive",
    "                                           Quillsby, MO 65017",
};
// clang-format on

}  // namespace

// The extern declarations in the included header give these three const pages their outside
// linkage; without them the names would be private to this file.
const Page banner_page{banner_lines};
const Page first_notice_page{first_notice_lines};
const Page second_notice_page{second_notice_lines};

// Keeps the title ahead of the terms and the order details.
void show_opening_pages() {
    show_page(banner_page);
    show_page(first_notice_page);
    show_page(second_notice_page);
}

}  // namespace qav::lubricants
