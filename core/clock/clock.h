#pragma once

#include <string>

namespace qav {

struct LocalTime {
    int year = 1994, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// hh:mm:ss, rounded to the nearest second; the hour does not carry into the date, so the
// last half second of a day reads 24:00:00.
std::string format_clock_time(const LocalTime& t);
// mm-dd-yyyy, the century written as 19 before 2000 and 20 after.
std::string format_clock_date(const LocalTime& t);

}  // namespace qav
