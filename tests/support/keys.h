#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/keys/key.h"

namespace qav::testing {

// Keys as the tests' tables write them: ch(code) for a key with a character code (ch('x') for
// a typed letter), sc(scan) for an extended key.
constexpr Key ch(std::uint8_t code) {
    return Key::character(code);
}
constexpr Key sc(std::uint8_t scan) {
    return Key::extended(scan);
}

// A key as a failing test names it: 'x' for a printable character, \13 for another code,
// 0;72 for an extended key, - for no key.
std::string shown(Key key);

}  // namespace qav::testing

namespace qav {
// For GoogleTest's messages.
inline void PrintTo(Key key, std::ostream* out) {
    *out << testing::shown(key);
}
}  // namespace qav
