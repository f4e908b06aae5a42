#include "core/entry/decimal_to_double.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace qav {
namespace {

// A non-negative integer of any size, in 32-bit limbs, the lowest first; no high zero limbs.
class Natural {
  public:
    explicit Natural(std::uint64_t v = 0) {
        for (; v; v >>= 32) limbs_.push_back(static_cast<std::uint32_t>(v));
    }

    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t t = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiply_by_power_of_ten(std::int64_t n) {
        for (; n >= 9; n -= 9) multiply_add(1'000'000'000, 0);
        std::uint32_t rest = 1;
        for (; n > 0; --n) rest *= 10;
        multiply_add(rest, 0);
    }

    void shift_left(std::int64_t bits) {
        if (limbs_.empty()) return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        if (part) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry) limbs_.push_back(carry);
        }
        // Whole limbs by moving up: a plain loop is a fraction of the code of vector::insert.
        const std::size_t size = limbs_.size();
        limbs_.resize(size + whole);
        for (std::size_t i = size; i-- > 0;) limbs_[i + whole] = limbs_[i];
        for (std::size_t i = 0; i < whole; ++i) limbs_[i] = 0;
    }

    friend int compare(const Natural& a, const Natural& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

  private:
    std::vector<std::uint32_t> limbs_;
};

// m x 2^e, exactly.
struct Binary {
    std::uint64_t m;
    std::int64_t e;
};

constexpr double largest = std::numeric_limits<double>::max();

// The bits of a double (std::bit_cast, which the WebAssembly toolchain's library lacks).
std::uint64_t bits_of(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// A finite double >= 0 as m x 2^e; the step past the largest double is 2^1024.
Binary binary(double v) {
    const std::uint64_t bits = bits_of(v);
    const auto biased = static_cast<std::int64_t>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

double step_up(double v) {
    return std::nextafter(v, std::numeric_limits<double>::infinity());
}

// Halfway between two neighbouring doubles a < b (b may be the step past the largest).
Binary midpoint(Binary a, Binary b) {
    const std::int64_t e = std::min(a.e, b.e);
    return {(a.m << (a.e - e)) + (b.m << (b.e - e)), e - 1};
}

Binary above(double v) {
    return midpoint(binary(v), v == largest ? Binary{1, 1024} : binary(step_up(v)));
}

bool is_even(double v) {
    return (bits_of(v) & 1) == 0;
}

// The sign of digits x 10^scale - point, exactly.
int compare(const Natural& digits, std::int64_t scale, Binary point) {
    Natural left = digits;
    Natural right(point.m);
    if (scale >= 0) {
        left.multiply_by_power_of_ten(scale);
    } else {
        right.multiply_by_power_of_ten(-scale);
    }
    if (point.e >= 0) {
        right.shift_left(point.e);
    } else {
        left.shift_left(-point.e);
    }
    return compare(left, right);
}

}  // namespace

double decimal_to_double(std::string_view digits, std::int64_t exponent) {
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    digits.remove_prefix(first);
    if (digits.empty()) return 0;
    exponent -= static_cast<std::int64_t>(first);  // 0.0ddd x 10^e is 0.ddd x 10^(e - 1)
    // 10^(exponent - 1) <= value < 10^exponent: past these it is infinite or zero for sure.
    if (exponent > 310) return std::numeric_limits<double>::infinity();
    if (exponent < -323) return 0;
    const auto count = static_cast<std::int64_t>(digits.size());
    const std::int64_t scale = exponent - count;  // value = digits x 10^scale

    constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const std::int64_t leading = std::min<std::int64_t>(count, 19);
    std::uint64_t head = 0;
    for (std::int64_t i = 0; i < leading; ++i) {
        head = head * 10 + static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)] - '0');
    }
    // At most 15 digits are exact in a double, and so is 10^22 and every power below it: one
    // product or quotient of the two is then rounded once, to the nearest, and is the answer.
    // Every answer typed at a menu is such a number, and takes no memory this way.
    constexpr std::int64_t exact_digits = 15, exact_power = 22;
    if (count <= exact_digits && scale >= -exact_power && scale <= exact_power) {
        const double whole = static_cast<double>(head);
        const double power = powers[scale < 0 ? -scale : scale];
        return scale < 0 ? whole / power : whole * power;
    }

    // Else a guess within a few steps of the result: the first 19 digits, scaled by exact
    // powers of ten, each step rounded.
    double guess = static_cast<double>(head);
    for (std::int64_t p = exponent - leading; p != 0;) {
        const std::int64_t step = std::min<std::int64_t>(p < 0 ? -p : p, 22);
        guess = p > 0 ? guess * powers[step] : guess / powers[step];
        p += p > 0 ? -step : step;
    }
    if (!(guess <= largest)) guess = largest;

    Natural value;
    for (char c : digits) value.multiply_add(10, static_cast<std::uint32_t>(c - '0'));

    // Walk from the guess to the double whose rounding interval holds the value; a value on
    // the border goes to the even neighbour.
    for (;;) {
        const int up = compare(value, scale, above(guess));
        if (up > 0) {
            if (guess == largest) return std::numeric_limits<double>::infinity();
            guess = step_up(guess);
            continue;
        }
        if (up == 0) {
            if (is_even(guess)) return guess;
            return guess == largest ? std::numeric_limits<double>::infinity() : step_up(guess);
        }
        if (guess == 0) return 0;
        const double lower = std::nextafter(guess, 0.0);
        const int down = compare(value, scale, midpoint(binary(lower), binary(guess)));
        if (down < 0) {
            guess = lower;
            continue;
        }
        if (down == 0) return is_even(guess) ? guess : lower;
        return guess;
    }
}

}  // namespace qav
