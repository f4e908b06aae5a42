/*
 * Checks the text that the clock functions make of fixed local times and dates.
 */
#include "core/clock/clock.h"

#include <gtest/gtest.h>

namespace qav {
namespace {

TEST(Clock, TimeRoundsToTheNearestSecond) {
    struct Case {
        LocalTime time;
        const char* expected;
    };
    // A last field of 49 leaves the second alone, 50 rounds it up and carries into minutes and
    // hours. The carry does not wrap at midnight: 23:59:59 with 50 reads 24:00:00.
    const Case cases[] = {
        {{1994, 1, 1, 9, 5, 3, 49}, "09:05:03"},   {{1994, 1, 1, 9, 5, 3, 50}, "09:05:04"},
        {{1994, 1, 1, 9, 59, 59, 50}, "10:00:00"}, {{1994, 1, 1, 23, 59, 59, 50}, "24:00:00"},
        {{1994, 1, 1, 0, 0, 0, 0}, "00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_clock_time(c.time), c.expected);
}

TEST(Clock, DateIsMonthDayYear) {
    EXPECT_EQ(format_clock_date({1994, 1, 1}), "01-01-1994");
    EXPECT_EQ(format_clock_date({2001, 3, 5}), "03-05-2001");
    EXPECT_EQ(format_clock_date({1980, 12, 31}), "12-31-1980");
    EXPECT_EQ(format_clock_date({2099, 7, 4}), "07-04-2099");
}

}  // namespace
}  // namespace qav
