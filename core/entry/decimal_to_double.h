#pragma once

#include <cstdint>
#include <string_view>

namespace qav {

// 0.<digits> x 10^exponent as the nearest double, a tie to the even one, as a correctly
// rounding from_chars gives it: infinity past the largest double, zero below half the least
// one, subnormal values between. `digits` are decimal digits; leading zeros are allowed, and
// none at all is zero. Done with integers and doubles only: no long double, whose software
// arithmetic would be most of the WebAssembly build's number parsing.
double decimal_to_double(std::string_view digits, std::int64_t exponent);

}  // namespace qav
