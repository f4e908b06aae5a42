/*
 * Saves a list of screens to a binary file and loads it back: magic, frame count, then each
 * frame's cells followed by its cursor. The layout exists only as the matching order of calls in
 * the two functions, so a field changed in one must change in the other.
 */
#pragma once

// Frames handed from the benchmark driver to the reference drawer: the cells and cursor of
// each screen, in the order the drawer shows them.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/terminal/frame_writer.h"

namespace qav::bench {

inline constexpr char frame_file_magic[4] = {'Q', 'A', 'V', 'F'};

inline bool write_frames(const std::string& path, const std::vector<Frame>& frames) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(frame_file_magic, sizeof frame_file_magic);
    const auto count = static_cast<std::uint32_t>(frames.size());
    // The count goes out in the machine's own byte order, and is read back the same way.
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    for (const Frame& frame : frames) {
        for (const Cell& cell : frame.cells) {
            out.put(static_cast<char>(cell.character));
            out.put(static_cast<char>(cell.attribute));
        }
        // One byte each, so 255 is the limit; an 80 x 25 frame takes 2 * 2000 + 3 = 4003 bytes.
        out.put(static_cast<char>(frame.cursor_row));
        out.put(static_cast<char>(frame.cursor_column));
        out.put(static_cast<char>(frame.cursor));
    }
    return static_cast<bool>(out);
}

// Empty when the file is missing or malformed.
inline std::vector<Frame> read_frames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    std::uint32_t count = 0;
    in.read(magic, sizeof magic);
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    if (!in || std::string(magic, 4) != std::string(frame_file_magic, 4)) return {};
    std::vector<Frame> frames(count);
    for (Frame& frame : frames) {
        for (Cell& cell : frame.cells) {
            cell.character = static_cast<std::uint8_t>(in.get());
            cell.attribute = static_cast<std::uint8_t>(in.get());
        }
        frame.cursor_row = in.get();
        frame.cursor_column = in.get();
        frame.cursor = static_cast<CursorShape>(in.get());
    }
    // A read past the end leaves the stream failed, so this one check catches a file cut short in
    // any frame.
    if (!in) return {};
    return frames;
}

}  // namespace qav::bench
