// The frame writer's ways of changing the cells: a clear, a scroll of some rows, and the diff
// of each row, each sending only what the terminal has.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>

#include "core/screen/cp437.h"
#include "core/terminal/control_sequences.h"
#include "core/terminal/frame_writer.h"
#include "core/toolchain/key_path.h"

namespace qav {

namespace {

constexpr int max_scroll = 6;  // rows a scroll may move in one go

const Cell* row_cells(const CellGrid& cells, int row) {
    return cells.data() + (row - 1) * screen_columns;
}

// The UTF-8 length of each code's glyph.
const std::array<std::uint8_t, 256> glyph_bytes = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (int code = 0; code < 256; ++code)
        lengths[static_cast<std::size_t>(code)] =
            static_cast<std::uint8_t>(cp437_utf8(static_cast<std::uint8_t>(code)).size());
    return lengths;
}();

// A rough price of turning `have` into `want`: about a byte for each cell that differs, and
// `move`, the price of getting to the row. Compared a word of cells at a time; it only ranks
// the scrolls worth trying, the bytes themselves decide.
int rough_cost(const Cell* have, bool stale, const Cell* want, int move) {
    constexpr int cells_per_word = sizeof(std::uint64_t) / sizeof(Cell);
    static_assert(sizeof(Cell) == 2 && screen_columns % cells_per_word == 0);
    if (stale) return screen_columns + move;
    int cost = 0;
    for (int c = 0; c < screen_columns; c += cells_per_word) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, have + c, sizeof a);
        std::memcpy(&b, want + c, sizeof b);
        if (a != b) cost += cells_per_word;
    }
    return cost > 0 ? cost + move : 0;
}

// The first column from `column` on where the two rows differ; one past the row where none
// does. Compared a word of cells at a time: most of a row is passed over.
int first_difference(const Cell* want, const Cell* have, int column) {
    constexpr int cells_per_word = sizeof(std::uint64_t) / sizeof(Cell);
    int c = column - 1;
    for (; c + cells_per_word <= screen_columns; c += cells_per_word) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, want + c, sizeof a);
        std::memcpy(&b, have + c, sizeof b);
        if (a != b) break;
    }
    while (c < screen_columns && want[c] == have[c]) ++c;
    return c + 1;
}

// The column of the one cell where the two rows differ; 0 where none or more than one does.
int only_difference(const Cell* want, const Cell* have) {
    constexpr int cells_per_word = sizeof(std::uint64_t) / sizeof(Cell);
    int found = 0;
    for (int c = 0; c < screen_columns; c += cells_per_word) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, want + c, sizeof a);
        std::memcpy(&b, have + c, sizeof b);
        if (a == b) continue;
        for (int k = c; k < c + cells_per_word; ++k) {
            if (want[k] == have[k]) continue;
            if (found != 0) return 0;
            found = k + 1;
        }
    }
    return found;
}

}  // namespace

void FrameWriter::clear_screen(std::uint8_t fill, std::string& out) {
    if (erases_to(fill)) set_attribute(fill, out);
    out += sequence::erase_display;  // the cursor stays where it is
    shown_.fill(Cell{' ', fill});
    // Where the clear leaves the default colours, every row is painted after it.
    stale_rows_.fill(!erases_to(fill));
}

// Rows that reach the screen's last row are the terminal's last too only on a terminal no
// taller than the screen; on a taller one only a scroll region keeps the rows below out.
bool FrameWriter::at_foot(const Scroll& s) const {
    return s.bottom == screen_rows && terminal_rows_ == screen_rows;
}

bool FrameWriter::can_scroll(const Scroll& s) const {
    const bool whole = s.top == 1 && at_foot(s);
    if (abilities_.insert_delete_lines && (at_foot(s) || abilities_.scroll_region)) return true;
    // Otherwise up only: a scroll of the whole screen, or of a region.
    return s.count > 0 && (whole || abilities_.scroll_region);
}

// The cheapest way the terminal has of moving these rows, priced from the cursor's place: the
// ways are weighed in the same order as scroll_rows sends them, and the first of equal prices
// is kept.
FrameWriter::ScrollPlan FrameWriter::plan_scroll(const Scroll& s) const {
    const int n = std::abs(s.count);
    const bool up = s.count > 0;
    const bool whole = s.top == 1 && at_foot(s);
    const Place home{1, 1};  // where setting a region leaves the cursor
    const int region = prices_.scroll_region(s.top, s.bottom) + prices_.whole_screen_region();
    ScrollPlan best{ScrollPlan::Way::LinesAtFoot, SequencePrices::absent};
    const auto consider = [&best](ScrollPlan::Way way, int price) {
        if (price < best.price) best = ScrollPlan{way, price};
    };
    if (abilities_.insert_delete_lines) {
        const int lines = up ? prices_.delete_lines(n) : prices_.insert_lines(n);
        if (at_foot(s)) {
            const int column = place_ && place_->column <= screen_columns ? place_->column : 1;
            consider(ScrollPlan::Way::LinesAtFoot,
                     static_cast<int>(move_size(place_, s.top, column)) + lines);
        } else if (abilities_.scroll_region) {
            consider(ScrollPlan::Way::LinesInRegion,
                     region + static_cast<int>(move_size(home, s.top, 1)) + lines);
        }
    }
    if (up) {
        const auto feeds = [this, n, &s](std::optional<Place> from) {
            return abilities_.scroll_up
                       ? prices_.scroll_up(n)
                       : static_cast<int>(move_size(from, s.bottom, 1)) + n * prices_.line_feed();
        };
        if (whole) consider(ScrollPlan::Way::Up, feeds(place_));
        if (!whole && abilities_.scroll_region)
            consider(ScrollPlan::Way::UpInRegion, region + feeds(home));
    }
    return best;
}

std::vector<FrameWriter::Scroll> FrameWriter::scroll_candidates(const Frame& next,
                                                                std::uint8_t fill) const {
    std::array<Cell, screen_columns> blank;
    blank.fill(Cell{' ', fill});
    const bool blank_stale = !erases_to(fill);
    std::array<int, screen_rows + 1> as_is{}, incoming{}, move{};
    for (int r = 1; r <= screen_rows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const Cell* want = row_cells(next.cells, r);
        move[i] = prices_.cursor_position(r, 1);
        as_is[i] = rough_cost(row_cells(shown_, r), stale_rows_[static_cast<std::size_t>(r - 1)],
                              want, move[i]);
        incoming[i] = rough_cost(blank.data(), blank_stale, want, move[i]);
    }
    // A scroll pays only where at least two rows change.
    int changed_rows = 0;
    for (int r = 1; r <= screen_rows; ++r)
        if (as_is[static_cast<std::size_t>(r)] > 0) ++changed_rows;
    std::vector<Scroll> out;
    if (changed_rows < 2) return out;
    std::vector<ScrollGain> found;
    for (int k = -max_scroll; k <= max_scroll; ++k) {
        if (k == 0) continue;
        const int n = std::abs(k);
        // Running sums over the rows of what each saves by taking the row k below it (above
        // it when k < 0), and by coming in blank.
        std::array<int, screen_rows + 1> moved{}, blanked{};
        for (int r = 1; r <= screen_rows; ++r) {
            const auto i = static_cast<std::size_t>(r);
            const int from = r + k;
            const int saved =
                from < 1 || from > screen_rows
                    ? 0
                    : as_is[i] - rough_cost(row_cells(shown_, from),
                                            stale_rows_[static_cast<std::size_t>(from - 1)],
                                            row_cells(next.cells, r), move[i]);
            moved[i] = moved[i - 1] + saved;
            blanked[i] = blanked[i - 1] + as_is[i] - incoming[i];
        }
        ScrollGain best{0, 0, 0, 0};
        for (int top = 1; top <= screen_rows; ++top) {
            for (int bottom = top + n; bottom <= screen_rows; ++bottom) {
                const Scroll s{top, bottom, k};
                // The rows that move and the rows that come in.
                const int first_moved = k > 0 ? top : top + n;
                const int last_moved = k > 0 ? bottom - n : bottom;
                const int first_in = k > 0 ? bottom - n + 1 : top;
                const auto at = [](int r) { return static_cast<std::size_t>(r); };
                const int saved = moved[at(last_moved)] - moved[at(first_moved - 1)] +
                                  blanked[at(first_in + n - 1)] - blanked[at(first_in - 1)];
                // Priced only where even the cheapest scroll would leave it ahead.
                if (saved - prices_.cheapest_scroll() <= best.gain || !can_scroll(s)) continue;
                const int gain = saved - plan_scroll(s).price;
                if (gain > best.gain) best = ScrollGain{gain, top, bottom, k};
            }
        }
        if (best.gain > 0) found.push_back(best);
    }
    // Best first; among equal gains, as a tuple of (gain, top, bottom, count) sorts.
    const auto key = [](const ScrollGain& g) { return std::tie(g.gain, g.top, g.bottom, g.count); };
    std::sort(found.begin(), found.end(),
              [&key](const ScrollGain& a, const ScrollGain& b) { return key(a) > key(b); });
    // The viewport's own scroll, when it says so, and the most promising others.
    const Scroll hinted{1, viewport_rows, next.scrolled};
    if (next.scrolled > 0 && next.scrolled < viewport_rows && can_scroll(hinted))
        out.push_back(hinted);
    for (std::size_t i = 0; i < found.size() && i < 3; ++i) {
        const Scroll s{found[i].top, found[i].bottom, found[i].count};
        if (out.empty() || s.top != out.front().top || s.bottom != out.front().bottom ||
            s.count != out.front().count)
            out.push_back(s);
    }
    return out;
}

void FrameWriter::scroll_rows(const Scroll& s, std::uint8_t fill, std::string& out) {
    const int n = std::abs(s.count);
    const bool up = s.count > 0;
    // The rows that come in take the background where erasing does.
    if (erases_to(fill)) set_attribute(fill, out);
    const Place home{1, 1};  // where setting a region leaves the cursor
    const auto feeds = [this, n, &s, &out](std::optional<Place> from) {
        if (abilities_.scroll_up) {
            sequence::scroll_up(out, n);
        } else {
            append_move(from, s.bottom, 1, out);
            for (int i = 0; i < n; ++i) out += sequence::line_feed;
        }
    };
    switch (plan_scroll(s).way) {
        case ScrollPlan::Way::LinesAtFoot: {
            // Lines deleted or inserted at the region's head; terminals differ on where that
            // leaves the cursor's column.
            const int column = place_ && place_->column <= screen_columns ? place_->column : 1;
            append_move(place_, s.top, column, out);
            (up ? sequence::delete_lines : sequence::insert_lines)(out, n);
            place_.reset();
            break;
        }
        case ScrollPlan::Way::LinesInRegion:
            sequence::scroll_region(out, s.top, s.bottom);
            append_move(home, s.top, 1, out);
            (up ? sequence::delete_lines : sequence::insert_lines)(out, n);
            out += sequence::whole_screen_region;
            place_ = home;
            break;
        case ScrollPlan::Way::Up: {
            // Line feeds at the foot of the screen scroll it where SU is missing; SU leaves the
            // cursor where it was.
            const bool stays = abilities_.scroll_up && place_ && place_->column <= screen_columns;
            feeds(place_);
            if (!stays) place_ = Place{s.bottom, 1};
            break;
        }
        case ScrollPlan::Way::UpInRegion:
            sequence::scroll_region(out, s.top, s.bottom);
            feeds(home);
            out += sequence::whole_screen_region;
            place_ = home;
            break;
    }
    const auto row_at = [this](int r) { return shown_.begin() + (r - 1) * screen_columns; };
    const auto stale_at = [this](int r) { return stale_rows_.begin() + (r - 1); };
    if (up) {
        std::copy(row_at(s.top + n), row_at(s.bottom + 1), row_at(s.top));
        std::copy(stale_at(s.top + n), stale_at(s.bottom + 1), stale_at(s.top));
        std::fill(row_at(s.bottom + 1 - n), row_at(s.bottom + 1), Cell{' ', fill});
        std::fill(stale_at(s.bottom + 1 - n), stale_at(s.bottom + 1), !erases_to(fill));
    } else {
        std::copy_backward(row_at(s.top), row_at(s.bottom + 1 - n), row_at(s.bottom + 1));
        std::copy_backward(stale_at(s.top), stale_at(s.bottom + 1 - n), stale_at(s.bottom + 1));
        std::fill(row_at(s.top), row_at(s.top + n), Cell{' ', fill});
        std::fill(stale_at(s.top), stale_at(s.top + n), !erases_to(fill));
    }
}

std::size_t FrameWriter::painted_after_clear(const CellGrid& cells, std::uint8_t fill) {
    std::size_t bytes = 0;
    for (const Cell& c : cells)
        if (!(c == Cell{' ', fill})) bytes += glyph_bytes[c.character];
    return bytes;
}

QAV_KEY_PATH void FrameWriter::paint_cells(const Frame& next, std::string& out, Undo* undo,
                                           std::uint32_t rows) {
    if (undo != nullptr) {
        undo->stale_rows = stale_rows_;
        undo->attribute = attribute_;
        undo->place = place_;
    }
    for (int row = 1; row <= screen_rows; ++row) {
        const Cell* shown = row_cells(shown_, row);
        // A row the terminal already shows is passed over whole.
        if (!stale_rows_[static_cast<std::size_t>(row - 1)] &&
            ((rows >> (row - 1) & 1) == 0 || same_row(row_cells(next.cells, row), shown)))
            continue;
        if (undo != nullptr) {
            undo->rows |= std::uint32_t{1} << (row - 1);
            std::memcpy(undo->cells[row - 1], shown, sizeof undo->cells[row - 1]);
        }
        paint_row(next, row, out);
    }
}

QAV_KEY_PATH bool FrameWriter::paint_one_cell(const Frame& next, std::uint32_t changed_rows,
                                              bool placed, bool search, std::string& out) {
    if (changed_rows == 0 || (changed_rows & (changed_rows - 1)) != 0 || !place_ || !attribute_)
        return false;
    const int row = std::countr_zero(changed_rows) + 1;
    if (place_->row != row) return false;
    // A stale row is painted whatever the frame says of it.
    if (any_stale_row()) return false;
    const Cell* want = row_cells(next.cells, row);
    const Cell* have = row_cells(shown_, row);
    const int column = only_difference(want, have);
    if (column == 0) return false;
    const Cell cell = want[column - 1];
    // Right of the cursor the diff may write the unchanged cells between instead of moving.
    if (cell.attribute != *attribute_ || place_->column < column) return false;
    const std::size_t move = move_size(place_, row, column);
    // The diff weighs an erase for a blank. Every erase is a control sequence of three bytes at
    // least (CSI and a final byte), so from a move of a byte or none, writing the blank is
    // cheaper.
    static_assert(sequence::erase_to_line_end.size() >= 3 &&
                  std::string_view(sequence::csi).size() + 1 >= 3);
    if (cell.character == ' ' && move > 1 && erases_to(cell.attribute)) return false;
    // Where a clear or a scroll could win, the diff weighs them: that frame goes the long way.
    if (search &&
        move + glyph_bytes[cell.character] + last_move_size(Place{row, column + 1}, next, placed) >
            static_cast<std::size_t>(least_search_price()))
        return false;
    move_to(row, column, out);
    out += cp437_utf8(cell.character);
    shown_[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)] = cell;
    place_->column = column + 1;
    return true;
}

void FrameWriter::take_back(const Undo& undo) {
    stale_rows_ = undo.stale_rows;
    attribute_ = undo.attribute;
    place_ = undo.place;
    for (int row = 1; row <= screen_rows; ++row)
        if ((undo.rows >> (row - 1) & 1) != 0)
            std::memcpy(shown_.data() + (row - 1) * screen_columns, undo.cells[row - 1],
                        sizeof undo.cells[row - 1]);
}

// Erases the run of blanks in which `column` is the first changed cell, when that takes fewer
// bytes than writing them: to the row's end where the run reaches it, else by a count. The
// erase may start anywhere from the run's first blank (already right or not) to this cell,
// wherever the cursor gets to most cheaply.
QAV_KEY_PATH bool FrameWriter::erase_blanks(const Frame& next, int row, int& column,
                                            std::string& out) {
    const Cell* want = row_cells(next.cells, row);
    const Cell* have = row_cells(shown_, row);
    const Cell cell = want[column - 1];
    int start = column;
    while (start > 1 && want[start - 2] == cell) --start;
    int end = column;
    while (end <= screen_columns && want[end - 1] == cell) ++end;
    const bool to_row_end = end > screen_columns && terminal_columns_ == screen_columns;
    if (!to_row_end && !abilities_.erase_characters) return false;
    int last_changed = column;
    for (int c = column; c < end; ++c)
        if (!(have[c - 1] == want[c - 1])) last_changed = c;
    int from = column;
    std::size_t move = move_size(place_, row, column);
    const std::size_t writing =
        move + static_cast<std::size_t>(last_changed - column + 1) * glyph_bytes[cell.character];
    if (place_ && place_->row == row && place_->column >= start && place_->column < column) {
        from = place_->column;
        move = 0;
    } else if (const std::size_t to_start = move_size(place_, row, start); to_start < move) {
        from = start;
        move = to_start;
    }
    const int erase = to_row_end ? prices_.erase_to_line_end()
                                 : prices_.erase_characters(last_changed - from + 1);
    if (move + static_cast<std::size_t>(erase) >= writing) return false;
    move_to(row, from, out);
    set_attribute(cell.attribute, out);
    if (to_row_end) {
        out += sequence::erase_to_line_end;
    } else {
        sequence::erase_characters(out, last_changed - from + 1);
    }
    const int last = to_row_end ? screen_columns : last_changed;
    std::fill(shown_.begin() + (row - 1) * screen_columns + from - 1,
              shown_.begin() + (row - 1) * screen_columns + last, cell);
    column = last + 1;
    return true;
}

QAV_KEY_PATH void FrameWriter::paint_row(const Frame& next, int row, std::string& out) {
    const auto base = static_cast<std::size_t>((row - 1) * screen_columns);
    const bool stale = stale_rows_[static_cast<std::size_t>(row - 1)];
    stale_rows_[static_cast<std::size_t>(row - 1)] = false;
    int column = 1;
    while (column <= screen_columns) {
        if (!stale) {
            column = first_difference(row_cells(next.cells, row), row_cells(shown_, row), column);
            if (column > screen_columns) break;
        }
        const auto i = base + static_cast<std::size_t>(column - 1);
        const Cell cell = next.cells[i];
        // Only where erasing takes the background: elsewhere the blanks are painted.
        if (cell.character == ' ' && erases_to(cell.attribute) && !stale &&
            erase_blanks(next, row, column, out))
            continue;
        if (place_ && place_->row == row && place_->column < column) {
            // Close a gap on the same row by rewriting unchanged cells when that is cheaper
            // than a cursor move and needs no attribute change.
            const std::size_t move = move_size(place_, row, column);
            std::size_t fill = 0;
            bool same_attribute = true;
            for (int c = place_->column; c < column && same_attribute && fill < move; ++c) {
                const Cell& g = next.cells[base + static_cast<std::size_t>(c - 1)];
                same_attribute = g.attribute == attribute_;
                fill += glyph_bytes[g.character];
            }
            if (same_attribute && fill < move) {
                for (int c = place_->column; c < column; ++c)
                    out += cp437_utf8(next.cells[base + static_cast<std::size_t>(c - 1)].character);
                place_->column = column;
            }
        }
        // After the last column of the row above, the next character wraps to this row's
        // start by itself.
        if (column == 1 && abilities_.late_wrap && terminal_columns_ == screen_columns && place_ &&
            place_->row == row - 1 && place_->column == screen_columns + 1)
            place_ = Place{row, 1};
        move_to(row, column, out);
        set_attribute(cell.attribute, out);
        out += cp437_utf8(cell.character);
        shown_[i] = cell;
        place_->column = column + 1;
        ++column;
    }
}

}  // namespace qav
