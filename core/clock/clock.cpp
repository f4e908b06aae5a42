/*
 * Builds time and date text one digit pair at a time; the helper checks no range, so its callers
 * first reduce the hour, month, day and year modulo 100.
 */
#include "core/clock/clock.h"

namespace qav {

namespace {

// Two decimal digits of 0 to 99, with a leading zero.
void append_two_digits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string format_clock_time(const LocalTime& t) {
    int hour = t.hour, minute = t.minute, second = t.second;
    if (t.hundredths >= 50) ++second;
    if (second >= 60) {
        second -= 60;
        ++minute;
    }
    // Tested after the seconds, whose carry may have just made the minute 60.
    if (minute >= 60) {
        minute -= 60;
        ++hour;
    }
    std::string text;
    append_two_digits(text, hour % 100);
    text += ':';
    append_two_digits(text, minute);
    text += ':';
    append_two_digits(text, second);
    return text;
}

std::string format_clock_date(const LocalTime& t) {
    const int century = t.year < 2000 ? 19 : 20;
    std::string text;
    append_two_digits(text, t.month % 100);
    text += '-';
    append_two_digits(text, t.day % 100);
    text += '-';
    append_two_digits(text, century);
    // C++ remainders keep the sign, so 100 is added: year -5 gives -5, then 95.
    append_two_digits(text, ((t.year % 100) + 100) % 100);
    return text;
}

}  // namespace qav
