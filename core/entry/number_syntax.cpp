#include "core/entry/number_syntax.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "core/entry/decimal_to_double.h"

namespace qav {
namespace {

// Blanks before a number.
bool is_leading_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Blanks inside a decimal number and behind any number. A carriage return cannot reach an
// entry line from the keyboard (it ends the entry), so this only matters for odd callers.
bool is_blank(char c) {
    return is_leading_blank(c) || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}

bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

int digit_value(char c, int radix) {
    int d = -1;
    if (is_digit(c)) {
        d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
    }
    return d < radix ? d : -1;
}

// A number as read from the line, before its type mark and range are looked at.
struct Reading {
    double value = 0;         // infinite when the number is too large to hold
    bool integral = true;     // written without point or exponent (always so for base numbers)
    bool unholdable = false;  // a base pattern of more than 32 bits
};

// "&H...", "&O..." or "&...", with pos on the "&". Stops right behind the last digit:
// no blanks inside a base number.
Reading read_base(std::string_view line, std::size_t& pos) {
    ++pos;
    int radix = 8;
    if (pos < line.size() && (line[pos] == 'H' || line[pos] == 'h')) {
        radix = 16;
        ++pos;
    } else if (pos < line.size() && (line[pos] == 'O' || line[pos] == 'o')) {
        ++pos;
    }
    bool negative = false;
    if (pos < line.size() && is_sign(line[pos])) {
        negative = line[pos] == '-';
        ++pos;
    }
    Reading r;
    std::uint64_t pattern = 0;
    for (int d; pos < line.size() && (d = digit_value(line[pos], radix)) >= 0; ++pos) {
        // Stop accumulating once past 32 bits; the remaining digits are still consumed so
        // that the refusal is Overflow rather than a complaint about leftover digits.
        if (!r.unholdable) {
            pattern = pattern * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
            r.unholdable = pattern > 0xFFFF'FFFFu;
        }
    }
    std::int64_t v = pattern <= 0xFFFFu ? std::int64_t{static_cast<std::int16_t>(pattern)}
                                        : std::int64_t{static_cast<std::int32_t>(pattern)};
    r.value = static_cast<double>(negative ? -v : v);
    return r;
}

// A decimal number with pos behind the leading blanks. Blanks inside are ignored; pos ends
// on the first character that is not part of the number (never on a blank).
Reading read_decimal(std::string_view line, std::size_t& pos) {
    auto skip_blanks = [&] {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
    };
    skip_blanks();
    bool negative = false;
    if (pos < line.size() && is_sign(line[pos])) {
        negative = line[pos] == '-';
        ++pos;
    }

    std::string digits;          // mantissa digits, leading zeros dropped
    std::int64_t point_exp = 0;  // value = 0.<digits> x 10^point_exp
    bool seen_digit = false;
    bool seen_point = false;
    bool seen_exponent = false;
    std::int64_t exp_value = 0;
    bool exp_negative = false;

    while (pos < line.size()) {
        char c = line[pos];
        if (is_blank(c)) {
            ++pos;
        } else if (is_digit(c)) {
            seen_digit = true;
            if (digits.empty() && c == '0') {
                if (seen_point) --point_exp;
            } else {
                digits.push_back(c);
                if (!seen_point) ++point_exp;
            }
            ++pos;
        } else if (c == '.' && (!seen_point || !seen_digit)) {
            // A second point with no digit before it is swallowed, so ".." reads as 0.
            seen_point = true;
            ++pos;
        } else if (is_exponent_letter(c)) {
            std::size_t after = pos + 1;
            while (after < line.size() && is_blank(line[after])) ++after;
            if (after < line.size() && (is_sign(line[after]) || is_digit(line[after]))) {
                seen_exponent = true;
                pos = after;
                if (is_sign(line[pos])) {
                    exp_negative = line[pos] == '-';
                    ++pos;
                }
                // Saturate far beyond any exponent that changes the result, so a long run of
                // exponent digits cannot overflow.
                constexpr std::int64_t saturation = 1'000'000'000;
                for (; pos < line.size() && (is_digit(line[pos]) || is_blank(line[pos])); ++pos) {
                    if (is_digit(line[pos]) && exp_value < saturation) {
                        exp_value = exp_value * 10 + (line[pos] - '0');
                    }
                }
            }
            break;
        } else {
            break;
        }
    }

    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    std::int64_t exponent = point_exp + (exp_negative ? -exp_value : exp_value);
    Reading r;
    double magnitude = decimal_to_double(digits, exponent);
    r.value = negative ? -magnitude : magnitude;
    r.integral = !seen_point && !seen_exponent;
    return r;
}

bool fits_16(double v) {
    return v >= -32768.0 && v <= 32767.0;
}

bool fits_32(double v) {
    return v >= -2147483648.0 && v <= 2147483647.0;
}

// Nearest integer, a half to the even neighbour, for |v| well below 2^52 (the caller has
// ruled out everything else). Done by hand so the current rounding mode does not matter.
double round_half_even(double v) {
    double down = std::floor(v);
    double rest = v - down;  // exact for such v
    if (rest > 0.5) return down + 1;
    if (rest < 0.5) return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

NumberResult refused(Refusal why) {
    return NumberResult{0, why};
}

}  // namespace

// Faults are reported in the order they are met reading the line from the left: a number
// that cannot be held, then its type mark, then its range, and only then what follows it.
NumberResult parse_number(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && is_leading_blank(line[pos])) ++pos;

    Reading r =
        pos < line.size() && line[pos] == '&' ? read_base(line, pos) : read_decimal(line, pos);
    if (r.unholdable) return refused(Refusal::Overflow);

    if (pos < line.size()) {
        char mark = line[pos];
        if (mark == '%' || mark == '&' || mark == '!' || mark == '#') {
            ++pos;
            if (mark == '%' && !(r.integral && fits_16(r.value))) {
                return refused(Refusal::TypeMismatch);
            }
            if (mark == '&' && !(r.integral && fits_32(r.value))) {
                return refused(Refusal::TypeMismatch);
            }
        }
    }

    // Rejects infinities too; what passes rounds into or just past the 16-bit range.
    if (!(r.value > -32769.0 && r.value < 32768.0)) return refused(Refusal::Overflow);
    double rounded = round_half_even(r.value);
    if (!fits_16(rounded)) return refused(Refusal::Overflow);

    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos != line.size()) return refused(Refusal::RedoFromStart);

    return NumberResult{static_cast<std::int16_t>(rounded), Refusal::None};
}

}  // namespace qav
