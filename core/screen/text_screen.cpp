/*
 * Keeps the 80 x 25 cell grid and applies the print rules to it. Printed bytes go either to
 * control_code or to write_character, and both use end_line to move down or scroll. Cell writes
 * mark their rows in changed_rows_, while bells and scrolls are counted until the take functions
 * collect them. Rows 1 to 24 scroll; row 25 is drawn separately for the key labels.
 */
#include "core/screen/text_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/toolchain/key_path.h"

namespace qav {

namespace {

constexpr std::uint8_t bell = 7;
constexpr std::uint8_t tab = 9;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t home = 11;
constexpr std::uint8_t form_feed = 12;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t cursor_right = 28;
constexpr std::uint8_t cursor_left = 29;
constexpr std::uint8_t cursor_up = 30;
constexpr std::uint8_t cursor_down = 31;

bool is_control(std::uint8_t c) {
    switch (c) {
        case bell:
        case tab:
        case line_feed:
        case home:
        case form_feed:
        case carriage_return:
        case cursor_right:
        case cursor_left:
        case cursor_up:
        case cursor_down:
            return true;
        default:
            return false;  // every other code shows its glyph
    }
}

// Stops are columns 9, 17 and so on up to 81, the full-row position.
bool is_tab_stop(int column) {
    return column % 8 == 1 && column > 1;
}

}  // namespace

QAV_KEY_PATH bool same_row(const Cell* a, const Cell* b) {
    static_assert(sizeof(Cell) == 2 && screen_columns * sizeof(Cell) % sizeof(std::uint64_t) == 0);
    std::uint64_t differ = 0;
    // A row is 160 bytes, compared as 20 words with no early exit. Differing bits gather in one
    // value, and memcpy allows for cells that are not aligned to a word.
    for (std::size_t at = 0; at < screen_columns * sizeof(Cell); at += sizeof(std::uint64_t)) {
        std::uint64_t x, y;
        std::memcpy(&x, reinterpret_cast<const unsigned char*>(a) + at, sizeof x);
        std::memcpy(&y, reinterpret_cast<const unsigned char*>(b) + at, sizeof y);
        differ |= x ^ y;
    }
    return differ == 0;
}

TextScreen::TextScreen() = default;

void TextScreen::set_cursor(int row, int column) {
    // Column 81 is let through because it stands for a full row whose line has not ended yet.
    cursor_row_ = std::clamp(row, 1, screen_rows);
    cursor_column_ = std::clamp(column, 1, screen_columns + 1);
}

QAV_KEY_PATH int TextScreen::take_bells() {
    // Reading resets the count, so each bell is reported once.
    int n = bells_;
    bells_ = 0;
    return n;
}

void TextScreen::print(std::string_view text) {
    // The whole text is measured in bytes, control codes included, before any is printed. At
    // column 70, 11 bytes fit and leave the cursor at 81, while 12 start on the next line.
    if (starts_next_line(cursor_column_, text.size())) end_line();
    for (char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (is_control(c)) {
            control_code(c);
        } else {
            write_character(c);
        }
    }
}

void TextScreen::write_character(std::uint8_t character) {
    // The wrap waits for the next character, so filling column 80 of row 24 does not scroll by
    // itself.
    if (cursor_column_ > screen_columns) end_line();
    cells_[index(cursor_row_, cursor_column_)] = Cell{character, attribute_};
    changed(cursor_row_);
    ++cursor_column_;
}

void TextScreen::end_line() {
    cursor_column_ = 1;
    if (cursor_row_ < viewport_rows) {
        ++cursor_row_;
        return;
    }
    // Reached from row 24, and also from row 25 if set_cursor put the cursor there; both continue
    // on row 24.
    scroll_viewport();
    cursor_row_ = viewport_rows;
}

QAV_KEY_PATH int TextScreen::take_scrolls() {
    int n = scrolls_;
    scrolls_ = 0;
    return n;
}

void TextScreen::scroll_viewport() {
    ++scrolls_;
    // Rows 2 to 24 move up one. The ranges overlap, which std::copy permits here because the
    // destination starts before the source.
    std::copy(cells_.begin() + index(2, 1), cells_.begin() + index(viewport_rows + 1, 1),
              cells_.begin());
    // Sets bits 0 to 23, for rows 1 to 24; the label row does not move.
    changed_rows_ |= (std::uint32_t{1} << viewport_rows) - 1;
    blank_row(viewport_rows);
}

void TextScreen::control_code(std::uint8_t code) {
    switch (code) {
        case bell:
            ring_bell();
            break;
        case tab:
            // Writes at least one space, overwriting what is there: from column 9 it goes on to
            // 17. From column 81 the first space wraps, and the tab ends at column 9 of the next
            // line.
            do {
                write_character(' ');
            } while (!is_tab_stop(cursor_column_));
            break;
        case line_feed:
        case carriage_return:
            end_line();
            break;
        case home:
            cursor_row_ = 1;
            cursor_column_ = 1;
            break;
        case form_feed:
            clear();
            break;
        case cursor_right:
            // From column 80 or 81 the cursor goes to the start of the next row; on row 24 it
            // stays put, since cursor moves never scroll.
            if (cursor_column_ < screen_columns) {
                ++cursor_column_;
            } else if (cursor_row_ < viewport_rows) {
                ++cursor_row_;
                cursor_column_ = 1;
            }
            break;
        case cursor_left:
            if (cursor_column_ > screen_columns) {
                // A full row's cursor steps back onto its last character, not past it.
                cursor_column_ = screen_columns;
            } else if (cursor_column_ > 1) {
                --cursor_column_;
            } else if (cursor_row_ > 1) {
                --cursor_row_;
                cursor_column_ = screen_columns;
            }
            break;
        case cursor_up:
            if (cursor_row_ > 1) --cursor_row_;
            break;
        case cursor_down:
            if (cursor_row_ < viewport_rows) ++cursor_row_;
            break;
        default:
            break;
    }
}

void TextScreen::blank_row(int row) {
    // Blanks take the current attribute, so clearing or scrolling after a colour change fills with
    // the new colour.
    std::fill_n(cells_.begin() + index(row, 1), screen_columns, Cell{' ', attribute_});
    changed(row);
}

void TextScreen::draw_bottom_row() {
    blank_row(screen_rows);
    if (!key_labels_on_) return;
    for (int key = 1; key <= 10; ++key) {
        const std::string number = std::to_string(key);
        // Labels start 8 columns apart: key 1 at column 1, key 2 at 9, key 10 at 73 and 74.
        // blank_row has already marked the row as changed.
        const int column = (key - 1) * 8 + 1;
        for (std::size_t i = 0; i < number.size(); ++i) {
            cells_[index(screen_rows, column + static_cast<int>(i))] =
                Cell{static_cast<std::uint8_t>(number[i]), attribute_};
        }
    }
}

void TextScreen::clear() {
    for (int row = 1; row <= viewport_rows; ++row) blank_row(row);
    // Redrawn rather than just blanked, so labels that are on survive a clear and take the current
    // attribute.
    draw_bottom_row();
    cursor_row_ = 1;
    cursor_column_ = 1;
}

void TextScreen::toggle_key_labels() {
    key_labels_on_ = !key_labels_on_;
    draw_bottom_row();
}

void TextScreen::remove_key_labels() {
    // Returning early leaves row 25 and its changed bit untouched when there are no labels to
    // remove.
    if (!key_labels_on_) return;
    key_labels_on_ = false;
    draw_bottom_row();
}

// Neither moves the cursor nor wraps or checks the position: the caller must pass a row from 1 to
// 25 and a column from 1 to 80. Control codes are stored as glyphs.
QAV_KEY_PATH void TextScreen::put(int row, int column, std::uint8_t character) {
    cells_[index(row, column)] = Cell{character, attribute_};
    changed(row);
}

}  // namespace qav
