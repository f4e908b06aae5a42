#include "core/entry/number_syntax.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qav {
namespace {

constexpr Refusal ok = Refusal::None;
constexpr Refusal overflow = Refusal::Overflow;
constexpr Refusal mismatch = Refusal::TypeMismatch;
constexpr Refusal redo = Refusal::RedoFromStart;

struct Case {
    std::string line;
    std::int16_t value;
    Refusal refusal;
};

std::string shown(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return '"' + out + '"';
}

const std::string four_hundred_digits(400, '7');
const std::string four_hundred_zeros(400, '0');

const Case cases[] = {
    // Nothing but blanks, signs and points is zero.
    {"", 0, ok},
    {"   ", 0, ok},
    {" \t\n ", 0, ok},
    {"-", 0, ok},
    {"+", 0, ok},
    {".", 0, ok},
    {"..", 0, ok},
    {"...", 0, ok},
    {"-..", 0, ok},
    {"..5", 0, ok},  // the swallowed point is still the decimal point: .5, rounded to even
    {"..6", 1, ok},
    {"1..", 0, redo},  // a second point after a digit ends the number
    {".5.", 0, redo},
    {"0..", 0, redo},

    // The 16-bit range, exact.
    {"0", 0, ok},
    {"-0", 0, ok},
    {"+7", 7, ok},
    {"32767", 32767, ok},
    {"-32768", -32768, ok},
    {"32768", 0, overflow},
    {"-32769", 0, overflow},
    {"0000000000000000000032767", 32767, ok},

    // Rounding, a half to the even neighbour.
    {"0.5", 0, ok},
    {"1.5", 2, ok},
    {"2.5", 2, ok},
    {"3.5", 4, ok},
    {"-0.5", 0, ok},
    {"-2.5", -2, ok},
    {"-3.5", -4, ok},
    {"2.51", 3, ok},
    {"2.49", 2, ok},
    {"32766.5", 32766, ok},
    {"32767.4", 32767, ok},
    {"32767.5", 0, overflow},
    {"-32768.5", -32768, ok},
    {"-32768.6", 0, overflow},
    {"-32769.5", 0, overflow},

    // Exponents: E or D in either case, counted only when a sign or digit follows.
    {"1E2", 100, ok},
    {"1e2", 100, ok},
    {"1d2", 100, ok},
    {"1D2", 100, ok},
    {"1.5E1", 15, ok},
    {"25E-1", 2, ok},
    {"35e-1", 4, ok},
    {"1E-2", 0, ok},
    {"327.67E2", 32767, ok},
    {"3.2768E4", 0, overflow},
    {"1E", 0, redo},
    {"1D", 0, redo},
    {"1E  ", 0, redo},
    {"1Ex", 0, redo},
    {"1E+", 1, ok},
    {"1E-", 1, ok},
    {"1E+x", 0, redo},
    {"1E+-2", 0, redo},
    {"1E2.5", 0, redo},
    {"E5", 0, ok},  // an exponent with no mantissa digit: zero

    // Extremes: too small is zero, too large to hold is Overflow, long digit runs are exact.
    {"1E-400", 0, ok},
    {"-1E-400", 0, ok},
    {"1E400", 0, overflow},
    {"-1E400", 0, overflow},
    {"1.8E308", 0, overflow},
    {"1E99999999999999999999999", 0, overflow},
    {"1E-99999999999999999999999", 0, ok},
    {"0E99999999999999999999999", 0, ok},
    {four_hundred_digits, 0, overflow},
    {"-" + four_hundred_digits, 0, overflow},
    {four_hundred_zeros + "123", 123, ok},
    {"1" + four_hundred_zeros + "E-400", 1, ok},
    {"0." + four_hundred_zeros + "25E401", 2, ok},
    {"0." + four_hundred_zeros + "35E401", 4, ok},
    {"12345" + four_hundred_zeros + "E-401", 1234, ok},  // 1234.5
    {"." + four_hundred_digits + "E5", 0, overflow},

    // Blanks inside a decimal number are ignored.
    {"1 2", 12, ok},
    {"1 2 3", 123, ok},
    {"- 5", -5, ok},
    {"1 . 5", 2, ok},
    {"1 E 2", 100, ok},
    {"1E2 3", 0, overflow},  // 1E23
    {"\t4\n2\t", 42, ok},
    {"4\r2", 42, ok},
    {" 42 ", 42, ok},

    // What follows the number must be blanks only.
    {"12 x", 0, redo},
    {"12abc", 0, redo},
    {"1,2", 0, redo},
    {"x", 0, redo},
    {"abc", 0, redo},
    {"--5", 0, redo},
    {"1-", 0, redo},

    // Base numbers: a pattern of up to 16 bits is 16-bit two's complement, up to 32 bits
    // 32-bit two's complement, more is Overflow.
    {"&HFFFF", -1, ok},
    {"&hffff", -1, ok},
    {"&h10", 16, ok},
    {"&H7FFF", 32767, ok},
    {"&H8000", -32768, ok},
    {"&H0000FFFF", -1, ok},  // leading zeros add no bits
    {"&H000000010", 16, ok},
    {"&H10000", 0, overflow},
    {"&HFFFF8000", -32768, ok},
    {"&HFFFF7FFF", 0, overflow},
    {"&HFFFFFFFF", -1, ok},
    {"&H123456789", 0, overflow},
    {"&HFFFFFFFFFFFFFFFFFFFFFFFF", 0, overflow},
    {"&O17", 15, ok},
    {"&o17", 15, ok},
    {"&17", 15, ok},
    {"&177777", -1, ok},
    {"&O37777777777", -1, ok},
    {"&O40000000000", 0, overflow},
    {"&18", 0, redo},
    {"&O8", 0, redo},
    {"&HG", 0, redo},
    {"&", 0, ok},
    {"&H", 0, ok},
    {"  &H10  ", 16, ok},
    {"&H 10", 0, redo},  // no blanks inside a base number
    {"& H10", 0, redo},
    {"&H1E2", 482, ok},  // E is a hex digit here, not an exponent

    // A sign after the prefix negates.
    {"&H-10", -16, ok},
    {"&H+10", 16, ok},
    {"&-17", -15, ok},
    {"&O-17", -15, ok},
    {"&H-FFFF", 1, ok},
    {"&H-8000", 0, overflow},
    {"&H-FFFF8000", 0, overflow},
    {"-&H10", 0, redo},  // a decimal sign, then "&" read as a type mark, then junk

    // Type marks.
    {"12%", 12, ok},
    {"-32768%", -32768, ok},
    {"12 %", 12, ok},
    {"2.5%", 0, mismatch},
    {"12.%", 0, mismatch},
    {"1E1%", 0, mismatch},
    {"40000%", 0, mismatch},
    {"1E400%", 0, mismatch},
    {four_hundred_digits + "%", 0, mismatch},
    {"12&", 12, ok},
    {"40000&", 0, overflow},
    {"2147483647&", 0, overflow},
    {"2147483648&", 0, mismatch},
    {"-2147483649&", 0, mismatch},
    {"2.5&", 0, mismatch},
    {"2.5!", 2, ok},
    {"3.5#", 4, ok},
    {"1E400!", 0, overflow},
    {"%", 0, ok},
    {"&H10%", 16, ok},
    {"&H10&", 16, ok},
    {"&H10000%", 0, mismatch},
    {"&H10000&", 0, overflow},
    {"&H-80000000&", 0, mismatch},
    {"12%%", 0, redo},
    {"12%x", 0, redo},
    {"12% ", 12, ok},

    // Faults are reported in reading order: the number's own faults before what follows it.
    {"40000x", 0, overflow},
    {"2.5%x", 0, mismatch},
    {"&H123456789x", 0, overflow},
};

TEST(NumberSyntax, ReadsEveryCaseOfTheTable) {
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.line));
        NumberResult r = parse_number(c.line);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.value, c.value);
    }
}

}  // namespace
}  // namespace qav
