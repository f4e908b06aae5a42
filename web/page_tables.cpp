// The page's tables, printed as JSON for the site build from the C++ the programs are built
// from: the display's 16 colours, and the numbers the page hands the web host for the keys of
// a PC keyboard (a character's code, minus an extended key's scan code, the break's own).
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/keys/scan_codes.h"
#include "core/screen/palette.h"
#include "host/web_host.h"

namespace {

using namespace qav;

std::string extended(std::uint8_t scan_code) {
    return std::to_string(-static_cast<int>(scan_code));
}

// A key the browser names, with what it gives alone, with Shift, with Ctrl and with Alt; an
// empty one leaves that chord to the browser.
struct PageKey {
    const char* name;
    std::string codes[4];
};

}  // namespace

int main() {
    std::printf("{\n  \"palette\": [");
    for (std::size_t i = 0; i < cga_rgb.size(); ++i) {
        std::printf("%s\"#%06x\"", i ? ", " : "", static_cast<unsigned>(cga_rgb[i]));
    }
    const std::string brk = std::to_string(web_break_key);
    // Shift+Tab takes the focus back, as everywhere on the web; Ctrl+Backspace is code 127,
    // which the code page shows as the house glyph (U+2302). F5, F6 (the page's bar), F11 and
    // F12 are the browser's, and so are the function keys with a modifier.
    const PageKey keys[] = {
        {"Enter", {"13", "13"}},
        {"Backspace", {"8", "8", "8962"}},
        {"Tab", {"9"}},
        {"Escape", {"27", "27"}},
        {"ArrowLeft", {extended(scan::left), extended(scan::left), extended(scan::ctrl_left)}},
        {"ArrowRight", {extended(scan::right), extended(scan::right), extended(scan::ctrl_right)}},
        {"ArrowUp", {extended(scan::up), extended(scan::up)}},
        {"ArrowDown", {extended(scan::down), extended(scan::down)}},
        {"Home", {extended(scan::home), extended(scan::home), extended(scan::ctrl_home)}},
        {"End", {extended(scan::end), extended(scan::end), extended(scan::ctrl_end)}},
        {"PageUp", {extended(scan::page_up), extended(scan::page_up)}},
        {"PageDown", {extended(scan::page_down), extended(scan::page_down)}},
        {"Insert", {extended(scan::insert)}},
        {"Delete", {extended(scan::del)}},
        // Ctrl+Break, as the browser names it.
        {"Cancel", {"", "", brk}},
        {"Pause", {"", "", brk}},
    };
    std::printf("],\n  \"breakKey\": %s,\n  \"keys\": {", brk.c_str());
    bool first = true;
    const auto key = [&first](const std::string& name, const std::string(&codes)[4]) {
        std::printf("%s\n    \"%s\": [", first ? "" : ",", name.c_str());
        first = false;
        int last = 3;
        while (last > 0 && codes[last].empty()) --last;
        for (int i = 0; i <= last; ++i) {
            std::printf("%s%s", i ? ", " : "", codes[i].empty() ? "null" : codes[i].c_str());
        }
        std::printf("]");
    };
    for (const PageKey& k : keys) key(k.name, k.codes);
    for (int f = 1; f <= 10; ++f) {
        if (f == 5 || f == 6) continue;
        key("F" + std::to_string(f), {extended(static_cast<std::uint8_t>(scan::f1 + f - 1))});
    }
    // Alt with a letter: the PC's scan code by the key's place on the keyboard.
    std::printf("\n  },\n  \"altLetters\": {");
    first = true;
    const struct {
        const char* letters;
        std::uint8_t scan_code;
    } rows[] = {{"QWERTYUIOP", scan::alt_q}, {"ASDFGHJKL", scan::alt_a}, {"ZXCVBNM", scan::alt_z}};
    for (const auto& row : rows) {
        for (int i = 0; row.letters[i]; ++i) {
            std::printf("%s\"Key%c\": %s", first ? "" : ", ", row.letters[i],
                        extended(static_cast<std::uint8_t>(row.scan_code + i)).c_str());
            first = false;
        }
    }
    std::printf("}\n}\n");
}
