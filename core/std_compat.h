#pragma once

// The C++20 pieces that not every toolchain we build with has: the WebAssembly one (clang 14
// with libc++ 14) lacks <source_location>, floating-point std::from_chars and deduction for
// aggregates. Each stand-in is compiled everywhere, so that the tests hold it against the
// standard piece where that exists; the standard piece is used wherever there is one.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <version>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace qav {

// Where a call was written, taken as a default argument at the call site.
class CallSite {
  public:
    static constexpr CallSite current(const char* file = __builtin_FILE(),
                                      std::uint_least32_t line = __builtin_LINE()) noexcept {
        CallSite site;
        site.file_ = file;
        site.line_ = line;
        return site;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

  private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
};

#if defined(__cpp_lib_source_location)
using source_location = std::source_location;
#else
using source_location = CallSite;
#endif

// std::from_chars for a double in the general format, through strtod. The programs never
// change their locale, so strtod reads "." as the decimal point, and it rounds correctly.
// As from_chars: no leading blanks or "+", no hexadecimal, and the value is left alone when
// the text is out of range (a finite text that rounds to infinity, or a non-zero one that
// rounds to zero; subnormal results are in range).
inline std::from_chars_result from_chars_by_strtod(const char* first, const char* last,
                                                   double& value) {
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    if (digits == last || *digits == '+' || *digits == ' ' ||
        (*digits >= '\t' && *digits <= '\r')) {
        return {first, std::errc::invalid_argument};
    }
    std::string text(first, last);
    // "0x..." is a zero followed by other text to from_chars.
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        text.resize(static_cast<std::size_t>(digits - first) + 1);
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    const bool out_of_range = errno == ERANGE && (std::isinf(parsed) || parsed == 0);
    const char* stop = first + (end - text.c_str());
    if (stop == first) return {first, std::errc::invalid_argument};
    if (out_of_range) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc{}};
}

inline std::from_chars_result parse_double(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    return from_chars_by_strtod(first, last, value);
#endif
}

// A visitor made of lambdas, for std::visit.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Written out: not every compiler we build with deduces it for an aggregate.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace qav
