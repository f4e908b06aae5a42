/*
 * Formats a key for failure messages, ruling out extended keys and keys without a character before
 * reading the code.
 */
#include "tests/support/keys.h"

namespace qav::testing {

std::string shown(Key key) {
    if (key.is_extended()) return "0;" + std::to_string(key.scan());
    if (!key.is_character()) return "-";
    const std::uint8_t c = key.code();
    if (c >= 32 && c < 127) return std::string{'\'', static_cast<char>(c), '\''};
    return "\\" + std::to_string(c);
}

}  // namespace qav::testing
