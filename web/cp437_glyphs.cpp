// The glyphs of all 256 codes as U+XXXX lines, the list the font is cut down to.
#include <cstdint>
#include <cstdio>

#include "core/screen/cp437.h"

int main() {
    for (int code = 0; code < 256; ++code) {
        std::printf("U+%04X\n",
                    static_cast<unsigned>(qav::cp437_to_unicode(static_cast<std::uint8_t>(code))));
    }
}
