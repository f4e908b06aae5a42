#pragma once

#include <array>
#include <cstdint>

namespace qav {

// The sixteen colours of the PC's colour text modes, by colour number (an attribute's four
// bits), as 0xRRGGBB. Brown, 6, is AA5500, not the dark yellow that halving red and green
// would give. Every drawer of the screen takes its colours from this one table: the terminal
// writer, the Windows console's colour table, the test kit's emulator and the benchmarks.
inline constexpr std::array<std::uint32_t, 16> cga_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Colour number (of the eight dark ones) to ANSI colour index: the two orders differ in red
// and blue, so the same table maps back.
inline constexpr std::array<int, 8> cga_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace qav
