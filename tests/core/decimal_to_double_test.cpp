#include "core/entry/decimal_to_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <system_error>

namespace qav {
namespace {

// libc++ 14 has no floating-point from_chars: there the comparisons skip themselves.
#if defined(__cpp_lib_to_chars)
constexpr bool can_compare = true;
#else
constexpr bool can_compare = false;
#endif

// What a correctly rounding from_chars makes of 0.<digits>e<exponent>: the value, infinity
// for a text past the largest double, zero for one below the least.
double by_from_chars(const std::string& digits, std::int64_t exponent) {
    const std::string text =
        "0." + (digits.empty() ? "0" : digits) + "e" + std::to_string(exponent);
#if defined(__cpp_lib_to_chars)
    double value = -42;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(end, text.data() + text.size()) << text;
    if (ec == std::errc::result_out_of_range) {
        return exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    EXPECT_EQ(ec, std::errc{}) << text;
    return value;
#else
    ADD_FAILURE() << "no from_chars to hold " << text << " against";
    return 0;
#endif
}

void expect_same_bits(const std::string& digits, std::int64_t exponent) {
    const double want = by_from_chars(digits, exponent);
    const double got = decimal_to_double(digits, exponent);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << "0." << digits << "e" << exponent << ": " << got << " instead of " << want;
}

// Half the least double, 2^-1075, to the last digit: a tie between zero and the least double.
constexpr char half_least[] =
    "247032822920623272088284396434110686182529901307162382212792841250337753635104375932649918"
    "180817996189898282347722858865463328355177969898199387398005390939063150356595155702263922"
    "908583924491051844359318028499365361525003193704576782492193656236698636584807570015857692"
    "699037063119282795585513329278343384093519780155312465972635795746227664652728272200563740"
    "064854999770965994704540208281662262378573934507363390079677619305775067401763246736009689"
    "513405355374585166611342237666786041621596804619144672918403005300575308490487653917113865"
    "916462395249126236538818796362393732804238910186723484976682350898633885879256283027559956"
    "575244555072551893136908362547791869486679949683240497058210285131854513962138377228261454"
    "37693412532098591327667236328125";

// The edges of double, where a parse goes wrong: the largest and the least, the subnormals,
// the halfway points between neighbours (ties to even), long runs of digits.
TEST(DecimalToDouble, AgreesWithFromChars) {
    if (!can_compare) GTEST_SKIP() << "this standard library has no floating from_chars";
    const struct {
        const char* digits;
        std::int64_t exponent;
    } cases[] = {
        {"", 5},
        {"0", 400},
        {"000", -400},
        {"1", 0},
        {"1", 1},
        {"5", 0},
        {"25", 1},
        {"35", 1},
        {"327675", 5},
        {"327685", 5},
        {"3276850000000000000000000000001", 5},
        {"3276849999999999999999999999999", 5},
        {"25000000000000000001", 1},
        {"49", -323},
        {"3", -323},
        {"2", -323},
        {"1", -323},
        {"1", -324},
        {"1", -400},
        {"5", -323},
        {"17976931348623157", 309},
        {"17976931348623158", 309},
        {"1797693134862315807937289714053034150799341327710", 309},
        {"17976931348623159", 309},
        {"1", 309},
        {"1", 310},
        {"1", 311},
        {"22250738585072011", -307},
        {"22250738585072012", -307},
        {"22250738585072014", -307},
        {"9007199254740993", 16},
        {"9007199254740992500000000000000000000000000000000001", 16},
        {"90071992547409925", 16},
        {"90071992547409935", 16},
        {"77777777777777777777777777777777777777777777777777777777777777777777777", -5},
        {"1", -319},
        {"4940656458412465441765687928682213723651", -323},
        {"123456789012345678901234567890", 22},
        {"123456789012345678901234567890", -22},
        {"72057594037927945", 17},
        {"7205759403792793599999", 17},
        {"4503599627370495", 16},
        {"45035996273704955", 16},
        {"1", 23},
        {"89255", -21},
    };
    for (const auto& c : cases) expect_same_bits(c.digits, c.exponent);
    expect_same_bits(half_least, -323);
    expect_same_bits(std::string(half_least) + "1", -323);
    expect_same_bits(std::string(half_least).substr(0, 300), -323);
}

// Random texts of every length and exponent, and texts a digit off the shortest text of a
// random double (on either side of a rounding border).
TEST(DecimalToDouble, AgreesWithFromCharsOnRandomTexts) {
    if (!can_compare) GTEST_SKIP() << "this standard library has no floating from_chars";
    std::mt19937_64 random(1994);
    auto pick = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    for (int i = 0; i < 20'000; ++i) {
        const std::int64_t length = pick(0, 3) == 0 ? pick(20, 300) : pick(1, 20);
        std::string digits;
        for (std::int64_t d = 0; d < length; ++d)
            digits.push_back(static_cast<char>('0' + pick(0, 9)));
        expect_same_bits(digits, pick(-340, 320));
    }
    // Up to 15 digits within 22 powers of ten of a whole number: the one-step path.
    for (int i = 0; i < 20'000; ++i) {
        const std::int64_t length = pick(1, 15);
        std::string digits;
        for (std::int64_t d = 0; d < length; ++d)
            digits.push_back(static_cast<char>('0' + pick(0, 9)));
        expect_same_bits(digits, length + pick(-22, 22));
    }
    for (int i = 0; i < 20'000; ++i) {
        const double v = std::bit_cast<double>(random() & 0x7fff'ffff'ffff'ffffu);
        if (!std::isfinite(v) || v == 0) continue;
        char text[64];
        const char* end =
            std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 17).ptr;
        // d.dddddddddddddddde±x as digits and the exponent of 0.<digits>.
        std::string digits(1, text[0]);
        const char* p = text + 2;
        for (; *p != 'e'; ++p) digits.push_back(*p);
        const std::int64_t exponent = std::stoll(std::string(p + 1, end)) + 1;
        for (int tail : {0, 1, 4, 5, 6, 9}) {
            expect_same_bits(digits + std::to_string(tail), exponent);
            expect_same_bits(digits + std::to_string(tail) + "000000000001", exponent);
        }
    }
}

// Texts exactly halfway between two neighbouring doubles, where the even one must win: the
// halfway value needs one bit more than a double, which the x87's long double has.
TEST(DecimalToDouble, AgreesWithFromCharsHalfwayBetweenNeighbours) {
    if (!can_compare || std::numeric_limits<long double>::digits < 55) {
        GTEST_SKIP() << "no floating from_chars, or no long double to hold a halfway value";
    }
    std::mt19937_64 random(1994);
    for (int i = 0; i < 5'000; ++i) {
        const double a = std::bit_cast<double>(random() & 0x7fff'ffff'ffff'ffffu);
        const double b = std::nextafter(a, std::numeric_limits<double>::infinity());
        if (!std::isfinite(b)) continue;
        const long double half = (static_cast<long double>(a) + b) / 2;
        char text[1024];
        std::snprintf(text, sizeof text, "%.800Le", half);
        std::string digits(1, text[0]);
        const char* p = text + 2;
        for (; *p != 'e'; ++p) digits.push_back(*p);
        expect_same_bits(digits, std::stoll(p + 1) + 1);
    }
}

}  // namespace
}  // namespace qav
