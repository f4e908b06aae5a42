#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace qav::testing {

// The "XXXX:XXXX" of a report when text is exactly lead + address + tail; empty otherwise.
inline std::string address_after(std::string_view text, std::string_view lead,
                                 std::string_view tail = "") {
    if (!text.starts_with(lead) || !text.ends_with(tail)) return {};
    text.remove_prefix(lead.size());
    text.remove_suffix(tail.size());
    if (text.size() != 9 || text[4] != ':') return {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4) continue;
        const char c = text[i];
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return {};
    }
    return std::string(text);
}

}  // namespace qav::testing
