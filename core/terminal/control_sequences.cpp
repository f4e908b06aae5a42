#include "core/terminal/control_sequences.h"

#include "core/toolchain/key_path.h"

namespace qav {

namespace {

template <typename Build>
std::uint8_t size_of(const Build& build) {
    std::string bytes;
    build(bytes);
    return static_cast<std::uint8_t>(bytes.size());
}

}  // namespace

// Measured once for the process: the bytes do not depend on the terminal, only whether it
// takes them.
QAV_KEY_PATH const SequencePrices::Sizes& SequencePrices::sizes() {
    static const Sizes measured = [] {
        Sizes s{};
        for (int row = 1; row <= screen_rows; ++row) {
            for (int column = 1; column <= screen_columns; ++column)
                s.position[at(row)][at(column)] =
                    size_of([=](std::string& b) { sequence::cursor_position(b, row, column); });
            for (int bottom = 1; bottom <= screen_rows; ++bottom)
                s.region[at(row)][at(bottom)] =
                    size_of([=](std::string& b) { sequence::scroll_region(b, row, bottom); });
        }
        for (int n = 1; n <= screen_columns; ++n) {
            s.forward[at(n)] = size_of([n](std::string& b) { sequence::cursor_forward(b, n); });
            s.back[at(n)] = size_of([n](std::string& b) { sequence::cursor_back(b, n); });
            s.to_column[at(n)] = size_of([n](std::string& b) { sequence::cursor_to_column(b, n); });
            s.erase[at(n)] = size_of([n](std::string& b) { sequence::erase_characters(b, n); });
        }
        for (int n = 1; n <= screen_rows; ++n) {
            s.insert[at(n)] = size_of([n](std::string& b) { sequence::insert_lines(b, n); });
            s.remove[at(n)] = size_of([n](std::string& b) { sequence::delete_lines(b, n); });
            s.scroll[at(n)] = size_of([n](std::string& b) { sequence::scroll_up(b, n); });
        }
        return s;
    }();
    return measured;
}

SequencePrices::SequencePrices(const ScreenAbilities& abilities)
    : erase_characters_(abilities.erase_characters),
      scroll_region_(abilities.scroll_region),
      scroll_up_(abilities.scroll_up),
      insert_delete_lines_(abilities.insert_delete_lines),
      move_to_column_(abilities.move_to_column) {
    // The whole screen moved up a row, in the one way that needs no move or region: a scroll up
    // where there is one, else a line feed from the bottom row; a row inserted or deleted where
    // the cursor already stands.
    cheapest_scroll_ = scroll_up_ ? scroll_up(1) : line_feed();
    cheapest_scroll_ = std::min({cheapest_scroll_, insert_lines(1), delete_lines(1)});
}

}  // namespace qav
