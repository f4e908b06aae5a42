#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qav {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
// Rows 1..24 take printing and scrolling; row 25 is only the key-label row.
inline constexpr int viewport_rows = 24;
inline constexpr std::uint8_t startup_attribute = 7;

// The fit rule: text that does not fit in what is left of a line already begun starts on the
// next line. `column` is where the next character would go; past 80 on a transcript, whose
// lines do not break.
constexpr bool starts_next_line(int column, std::size_t length) {
    return column > 1 && static_cast<std::ptrdiff_t>(length) > screen_columns + 1 - column;
}

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = startup_attribute;
    friend bool operator==(const Cell&, const Cell&) = default;
};

using CellGrid = std::array<Cell, screen_rows * screen_columns>;

// A row of cells compared and copied a word at a time: the library's memcmp and memmove each
// sit on a code page of their own, which a key's frame would touch cold. The comparison is
// unrolled into a few code lines; it is out of line so that its callers on a key's path (the
// diff and the signal ending) share one copy of them.
bool same_row(const Cell* a, const Cell* b);

inline void copy_row(Cell* to, const Cell* from) {
    for (std::size_t at = 0; at < screen_columns * sizeof(Cell); at += sizeof(std::uint64_t)) {
        std::uint64_t x;
        std::memcpy(&x, reinterpret_cast<const unsigned char*>(from) + at, sizeof x);
        std::memcpy(reinterpret_cast<unsigned char*>(to) + at, &x, sizeof x);
    }
}

// The 80 x 25 display memory with its cursor and print rules. Pure: what reaches a real
// terminal is decided elsewhere, so every rule can be checked on its own.
class TextScreen {
  public:
    TextScreen();

    const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
    const CellGrid& cells() const { return cells_; }

    std::uint8_t attribute() const { return attribute_; }
    void set_attribute(std::uint8_t attribute) { attribute_ = attribute; }

    int cursor_row() const { return cursor_row_; }
    // 1..81; 81 means the row is full and the next printable character ends the line first.
    int cursor_column() const { return cursor_column_; }
    void set_cursor(int row, int column);

    bool key_labels_on() const { return key_labels_on_; }

    // Bells rung by control code 7 since the last call; the terminal sounds them.
    int take_bells();
    // Rows the viewport scrolled since the last call: lets the terminal scroll too instead of
    // repainting every moved row.
    int take_scrolls();
    void ring_bell() { ++bells_; }

    // The print rules: fit rule first, then each byte as a character or a control code.
    void print(std::string_view text);
    void write_character(std::uint8_t character);
    void end_line();

    void clear();
    void toggle_key_labels();
    // Turns the labels off and blanks their row, when they are on: part of every ending.
    void remove_key_labels();

    // Direct cell access for the entry line, which draws its text outside the print rules.
    void put(int row, int column, std::uint8_t character);
    void scroll_viewport();

    // The rows whose cells may have changed since the last call, bit r - 1 for row r; all of
    // them at first. What reaches a terminal need not look at the others again.
    std::uint32_t take_changed_rows() {
        const std::uint32_t rows = changed_rows_;
        changed_rows_ = 0;
        return rows;
    }

  private:
    void changed(int row) { changed_rows_ |= std::uint32_t{1} << (row - 1); }
    static constexpr int index(int row, int column) {
        return (row - 1) * screen_columns + (column - 1);
    }
    void blank_row(int row);
    void draw_bottom_row();
    void control_code(std::uint8_t code);

    CellGrid cells_{};
    std::uint8_t attribute_ = startup_attribute;
    int cursor_row_ = 1;
    int cursor_column_ = 1;
    bool key_labels_on_ = false;
    int bells_ = 0;
    int scrolls_ = 0;
    std::uint32_t changed_rows_ = (std::uint32_t{1} << screen_rows) - 1;
};

}  // namespace qav
