/*
 * Holds the escape sequence builders and the price table against each other. The builders are
 * first compared with literal bytes; the prices are then compared with the lengths of what the
 * builders make, so a change to one side alone fails here. The last test takes abilities away from
 * the terminal and checks that the prices steer clear of them.
 */
#include "core/terminal/control_sequences.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qav {
namespace {

// The builders append to the string they are given; starting from an empty one makes the result
// exactly the bytes of one sequence, which the tests can compare or measure.
std::string built(const std::function<void(std::string&)>& build) {
    std::string out;
    build(out);
    return out;
}

// The shortest forms: a parameter that is the sequence's default is left out.
TEST(ControlSequences, BuildersSendTheShortestForm) {
    using namespace sequence;
    struct Case {
        std::string bytes;
        const char* want;
    };
    // A row of 1 is dropped only together with the column: 1,1 gives the bare H and 7,1 gives 7H,
    // but 1,9 must keep its 1 to hold the place before the semicolon.
    const Case cases[] = {
        {built([](std::string& s) { cursor_position(s, 1, 1); }), "\x1b[H"},
        {built([](std::string& s) { cursor_position(s, 7, 1); }), "\x1b[7H"},
        {built([](std::string& s) { cursor_position(s, 1, 9); }), "\x1b[1;9H"},
        {built([](std::string& s) { cursor_position(s, 24, 46); }), "\x1b[24;46H"},
        {built([](std::string& s) { cursor_forward(s, 1); }), "\x1b[C"},
        {built([](std::string& s) { cursor_forward(s, 10); }), "\x1b[10C"},
        {built([](std::string& s) { cursor_back(s, 2); }), "\x1b[2D"},
        {built([](std::string& s) { cursor_to_column(s, 80); }), "\x1b[80G"},
        {built([](std::string& s) { erase_characters(s, 1); }), "\x1b[X"},
        {built([](std::string& s) { erase_characters(s, 105); }), "\x1b[105X"},
        {built([](std::string& s) { insert_lines(s, 3); }), "\x1b[3L"},
        {built([](std::string& s) { delete_lines(s, 1); }), "\x1b[M"},
        {built([](std::string& s) { scroll_up(s, 23); }), "\x1b[23S"},
        {built([](std::string& s) { scroll_region(s, 1, 24); }), "\x1b[1;24r"},
        {built([](std::string& s) { graphic_rendition(s, "0;37;44"); }), "\x1b[0;37;44m"},
        {std::string(default_cursor_shape), "\x1b[0 q"},
        {std::string(erase_display), "\x1b[2J"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, c.want);
}

// Every price is the size of what the builder builds, for the parameters the tables hold and
// for those beyond them.
TEST(ControlSequences, PricesAreTheBytesBuilt) {
    using namespace sequence;
    // Default abilities leave the sequences priced below within reach, so each price can equal a
    // real length.
    const SequencePrices prices{ScreenAbilities{}};
    for (int row = 1; row <= 30; ++row) {
        for (int column = 1; column <= 90; ++column) {
            ASSERT_EQ(prices.cursor_position(row, column),
                      static_cast<int>(
                          built([=](std::string& s) { cursor_position(s, row, column); }).size()))
                << row << ";" << column;
        }
        // The region's bottom starts at its top row, so no upside-down region is priced.
        for (int bottom = row; bottom <= 30; ++bottom)
            ASSERT_EQ(prices.scroll_region(row, bottom),
                      static_cast<int>(
                          built([=](std::string& s) { scroll_region(s, row, bottom); }).size()));
    }
    for (int n = 1; n <= 120; ++n) {
        // Takes a plain function pointer, which lets the seven builders with a single count share
        // one measurement. For n = 10, cursor_forward builds ESC [ 10 C, so its price must be 5.
        const auto size = [n](void (*build)(std::string&, int)) {
            return static_cast<int>(built([=](std::string& s) { build(s, n); }).size());
        };
        ASSERT_EQ(prices.cursor_forward(n), size(cursor_forward)) << n;
        ASSERT_EQ(prices.cursor_back(n), size(cursor_back)) << n;
        ASSERT_EQ(prices.cursor_to_column(n), size(cursor_to_column)) << n;
        ASSERT_EQ(prices.erase_characters(n), size(erase_characters)) << n;
        ASSERT_EQ(prices.insert_lines(n), size(insert_lines)) << n;
        ASSERT_EQ(prices.delete_lines(n), size(delete_lines)) << n;
        ASSERT_EQ(prices.scroll_up(n), size(scroll_up)) << n;
    }
    EXPECT_EQ(prices.erase_to_line_end(), 3);
    EXPECT_EQ(prices.cheapest_scroll(), 3);  // CSI S, CSI L or CSI M
}

// What the terminal lacks is never the cheapest: it is priced beyond any frame.
TEST(ControlSequences, WhatTheTerminalLacksIsPricedOutOfReach) {
    ScreenAbilities bare;
    bare.erase_characters = false;
    bare.scroll_region = false;
    bare.scroll_up = false;
    bare.insert_delete_lines = false;
    bare.move_to_column = false;
    const SequencePrices prices{bare};
    // Compared with "at least" because a price may be absent plus something more.
    for (int price : {prices.erase_characters(4), prices.scroll_region(1, 24),
                      prices.whole_screen_region(), prices.scroll_up(1), prices.insert_lines(1),
                      prices.delete_lines(1), prices.cursor_to_column(9)})
        EXPECT_GE(price, SequencePrices::absent);
    // Cursor positioning is not among the abilities removed, so its price must stay an ordinary
    // one, here the 8 bytes of ESC [ 25 ; 80 H.
    EXPECT_LT(prices.cursor_position(25, 80), SequencePrices::absent);
    // Without SU, IL and DL, a line feed at the foot is the cheapest scroll there is.
    EXPECT_EQ(prices.cheapest_scroll(), prices.line_feed());
}

}  // namespace
}  // namespace qav
