#pragma once

// The C++20 pieces that not every toolchain we build with has: the WebAssembly one (clang 14
// with libc++ 14) lacks <source_location> and deduction for aggregates. Each stand-in is
// compiled everywhere, so that the tests hold it against the standard piece where that exists;
// the standard piece is used wherever there is one.

#include <cstdint>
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

// A visitor made of lambdas, for std::visit.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Written out: not every compiler we build with deduces it for an aggregate.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace qav
