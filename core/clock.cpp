/*
 * Formats a LocalTime as fixed-width time and date text through snprintf, each function working
 * from its argument alone.
 */
#include "core/clock.h"

#include <cstdio>

namespace qav {

std::string format_clock_time(const LocalTime& t) {
    int hour = t.hour, minute = t.minute, second = t.second;
    // Rounding comes before the carries, so 09:59:59 with 50 hundredths ends as 10:00:00.
    if (t.hundredths >= 50) ++second;
    if (second >= 60) {
        second -= 60;
        ++minute;
    }
    if (minute >= 60) {
        minute -= 60;
        ++hour;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour % 100, minute, second);
    return text;
}

std::string format_clock_date(const LocalTime& t) {
    const int century = t.year < 2000 ? 19 : 20;
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d%02d", t.month % 100, t.day % 100, century,
                  ((t.year % 100) + 100) % 100);
    return text;
}

}  // namespace qav
