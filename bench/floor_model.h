#pragma once

// The floor of the byte counts: for each new screen, the cheapest byte sequence this model can
// find that makes the terminal show it, given what the terminal shows already and what its
// description says it can do. It shares nothing with the frame writer but the cell types: the
// point is to see how far the writer is from the best a terminal allows.
//
// Searched: per row, every way of writing the changed cells left to right (cursor moves or
// rewriting unchanged cells in between, colour changes, autowrap into the next row), erasing
// to the row's end from the start of any run of blanks, erasing characters over a run of
// blanks; across rows, the cheapest set of cursor and colour states carried on; per screen,
// a diff of what is shown, a clear in one of the commonest blank colours, or a scroll of a
// region by up to six rows either way (lines deleted or inserted, or a scroll region), then
// the diff. Not searched: insert and delete of characters, repeats of a character, tab stops,
// two scrolls in one frame.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/terminal/frame_writer.h"

namespace qav::bench {

// How colours are written: the SGR parameters for the CGA colours.
enum class Palette {
    Ansi8,   // 30-37 / 40-47, bright foregrounds as bold; off again only by a reset
    Ansi16,  // 30-37 and 90-97 / 40-47
    Indexed256,
    Rgb,
};

// What a terminal can do, as its description says; the forms sent are the standard ones with
// default parameters left out.
struct TerminalTraits {
    std::string name;
    bool back_colour_erase = true;    // erased cells take the current background
    bool erase_characters = true;     // ECH
    bool scroll_region = true;        // DECSTBM
    bool scroll_by_count = true;      // SU / SD; otherwise line feed and reverse index
    bool move_to_column = true;       // CHA
    bool move_to_row = true;          // VPA
    bool down_by_count = true;        // CUD with a count
    bool up_by_count = true;          // CUU
    bool left_by_count = true;        // CUB
    bool backspace = true;            // BS moves one column left
    bool reverse_index = true;        // ESC M
    bool insert_delete_lines = true;  // IL / DL
    bool cursor_style = true;         // DECSCUSR
    Palette palette = Palette::Ansi16;
    std::array<int, 16> indexed{};  // the colour index of each CGA colour (Indexed256)
};

class FloorModel {
  public:
    explicit FloorModel(TerminalTraits traits);
    ~FloorModel();
    FloorModel(const FloorModel&) = delete;
    FloorModel& operator=(const FloorModel&) = delete;

    // The bytes that take the terminal from what it shows now to `next`. The first call finds
    // a terminal in an unknown state, which is cleared whole.
    std::string show(const Frame& next);
    // The number of bytes the search counted for the last show; differs from its size only
    // if the model is wrong about its own sequences.
    std::size_t counted() const { return counted_; }

    const TerminalTraits& traits() const { return traits_; }

    struct Impl;

  private:
    TerminalTraits traits_;
    std::unique_ptr<Impl> impl_;
    std::size_t counted_ = 0;
};

}  // namespace qav::bench
