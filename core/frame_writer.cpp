#include "core/frame_writer.h"

#include <algorithm>
#include <array>

#include "core/cp437.h"

namespace qav {

namespace {

// CGA colour numbers as RGB, and as ANSI colour indexes (the two orders differ in red/blue).
constexpr std::array<std::uint32_t, 16> cga_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::array<int, 8> cga_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};
// The entries of the 256-colour palette nearest the CGA colours: its colour cube and grey ramp
// are the same in every terminal that has them, unlike the sixteen ANSI colours, which each
// theme chooses (xterm's yellow 205,205,0 stands for brown).
constexpr std::array<int, 16> cga_palette256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                                240, 63, 83, 87, 203, 207, 227, 231};

constexpr std::string_view notice = "Please make this window at least 80 x 25.";

std::string csi(int n, char final) {
    return "\x1b[" + std::to_string(n) + final;
}

std::string cursor_position(int row, int column) {
    if (row == 1 && column == 1) return "\x1b[H";
    if (column == 1) return csi(row, 'H');
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

int fg(std::uint8_t attribute) {
    return attribute & 0x0F;
}
int bg(std::uint8_t attribute) {
    return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

int luminance(int cga) {
    const std::uint32_t rgb = cga_rgb[static_cast<std::size_t>(cga)];
    return 299 * static_cast<int>(rgb >> 16) + 587 * static_cast<int>((rgb >> 8) & 0xFF) +
           114 * static_cast<int>(rgb & 0xFF);
}

// Whether the background is the lighter colour: a monochrome terminal shows the cell in
// reverse video, as a monochrome display showed dark text on a light ground.
bool lighter_background(std::uint8_t attribute) {
    return luminance(bg(attribute)) > luminance(fg(attribute));
}

// The attribute of most blank cells: what a clear should fill with, so that only the rest
// needs painting after it.
std::uint8_t commonest_blank_attribute(const CellGrid& cells) {
    std::array<int, 256> count{};
    for (const Cell& c : cells) {
        if (c.character == ' ') ++count[c.attribute];
    }
    return static_cast<std::uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
}

}  // namespace

void FrameWriter::append_colour(std::string& out, int cga, bool background) const {
    switch (abilities_.colours) {
        case ColourDepth::Direct: {
            const std::uint32_t rgb = cga_rgb[static_cast<std::size_t>(cga)];
            out += background ? "48;2;" : "38;2;";
            out += std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
                   std::to_string(rgb & 0xFF);
            return;
        }
        case ColourDepth::Palette256:
            out += background ? "48;5;" : "38;5;";
            out += std::to_string(cga_palette256[static_cast<std::size_t>(cga)]);
            return;
        case ColourDepth::Sixteen: {
            const int ansi = cga_to_ansi[static_cast<std::size_t>(cga & 7)];
            const int base = background ? 40 : (cga >= 8 ? 90 : 30);
            out += std::to_string(base + ansi);
            return;
        }
        case ColourDepth::Eight:  // the brightness goes as bold
            out += std::to_string((background ? 40 : 30) +
                                  cga_to_ansi[static_cast<std::size_t>(cga & 7)]);
            return;
        case ColourDepth::Monochrome:
            return;
    }
}

void FrameWriter::set_attribute(std::uint8_t attribute, std::string& out) {
    if (attribute_ == attribute) return;
    const ColourDepth depth = abilities_.colours;
    const bool few_colours = depth == ColourDepth::Eight || depth == ColourDepth::Monochrome;
    auto bold = [few_colours](std::uint8_t a) { return few_colours && fg(a) >= 8; };
    auto reverse = [depth](std::uint8_t a) {
        return depth == ColourDepth::Monochrome && lighter_background(a);
    };
    // The foreground as the terminal is asked for it; with eight colours bold carries the rest.
    auto foreground = [few_colours](std::uint8_t a) { return few_colours ? fg(a) & 7 : fg(a); };
    std::string params;
    auto add = [&params](const std::string& p) {
        if (!params.empty()) params += ';';
        params += p;
    };
    bool known = attribute_.has_value();
    const std::uint8_t old = attribute_.value_or(0);
    // A terminal of eight colours or none may not know the codes that switch one attribute
    // off (a VT100 knows 0, 1, 4, 5 and 7 only): it starts again from 0.
    if (known && few_colours &&
        ((bold(old) && !bold(attribute)) || (blinks(old) && !blinks(attribute)) ||
         (reverse(old) && !reverse(attribute))))
        known = false;
    if (!known) add("0");
    if (depth != ColourDepth::Monochrome) {
        if (!known || foreground(old) != foreground(attribute)) {
            std::string p;
            append_colour(p, fg(attribute), false);
            add(p);
        }
        if (!known || bg(old) != bg(attribute)) {
            std::string p;
            append_colour(p, bg(attribute), true);
            add(p);
        }
    }
    if (bold(attribute) && (!known || !bold(old))) add("1");
    if (reverse(attribute) && (!known || !reverse(old))) add("7");
    if (known && blinks(old) != blinks(attribute)) {
        add(blinks(attribute) ? "5" : "25");
    } else if (!known && blinks(attribute)) {
        add("5");
    }
    // On a monochrome terminal a change of colour alone changes nothing it shows.
    if (!params.empty()) out += "\x1b[" + params + 'm';
    attribute_ = attribute;
}

bool FrameWriter::erases_to(std::uint8_t attribute) const {
    return abilities_.back_colour_erase ||
           (abilities_.colours == ColourDepth::Monochrome && !lighter_background(attribute));
}

void FrameWriter::move_to(int row, int column, std::string& out) {
    if (place_ && place_->row == row && place_->column == column) return;
    std::string best = cursor_position(row, column);
    auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (place_) {
        const auto [from_row, from_column] = *place_;
        std::string vertical;
        if (row > from_row && row - from_row <= 3)
            vertical.assign(static_cast<std::size_t>(row - from_row), '\n');
        if (row == from_row || !vertical.empty()) {
            // From column 81 (pending wrap) only a carriage return is a safe relative move.
            if (column == 1) consider("\r" + vertical);
            if (column > 1) consider("\r" + vertical + csi(column - 1, 'C'));
            if (column > from_column && from_column <= screen_columns)
                consider(vertical + (column - from_column == 1 ? std::string("\x1b[C")
                                                               : csi(column - from_column, 'C')));
            if (column < from_column && from_column <= screen_columns)
                consider(vertical + (from_column - column == 1 ? std::string("\x1b[D")
                                                               : csi(from_column - column, 'D')));
        }
    }
    out += best;
    place_ = Place{row, column};
}

// When the viewport scrolled, the terminal scrolls its rows 1-24 the same way, so the rows that
// only moved need no painting. Taken only when more rows then match than without it.
void FrameWriter::scroll_if_cheaper(const Frame& next, std::string& out) {
    const int k = next.scrolled;
    if (k <= 0 || k >= viewport_rows || !abilities_.scroll_region) return;
    auto row_equal = [](const Cell* a, const Cell* b) {
        return std::equal(a, a + screen_columns, b);
    };
    auto row = [](const CellGrid& g, int r) { return g.data() + (r - 1) * screen_columns; };
    int in_place = 0, shifted = 0;
    for (int r = 1; r <= viewport_rows; ++r) {
        if (row_equal(row(next.cells, r), row(shown_, r))) ++in_place;
        if (r + k <= viewport_rows && row_equal(row(next.cells, r), row(shown_, r + k))) ++shifted;
    }
    if (shifted <= in_place + 1) return;
    // The rows that come in at the bottom are erased in the attribute they will mostly need.
    const std::uint8_t fill =
        next.cells[static_cast<std::size_t>((viewport_rows - 1) * screen_columns)].attribute;
    if (erases_to(fill)) set_attribute(fill, out);
    out += "\x1b[1;24r";
    if (abilities_.scroll_up) {
        out += csi(k, 'S');
    } else {
        out += "\x1b[24H";  // line feeds at the foot of the region scroll it
        out.append(static_cast<std::size_t>(k), '\n');
    }
    out += "\x1b[r";
    place_ = Place{1, 1};  // setting the scroll region homes the cursor
    std::copy(shown_.begin() + k * screen_columns, shown_.begin() + viewport_rows * screen_columns,
              shown_.begin());
    std::copy(stale_rows_.begin() + k, stale_rows_.begin() + viewport_rows, stale_rows_.begin());
    std::fill(shown_.begin() + (viewport_rows - k) * screen_columns,
              shown_.begin() + viewport_rows * screen_columns, Cell{' ', fill});
    std::fill(stale_rows_.begin() + viewport_rows - k, stale_rows_.begin() + viewport_rows,
              !erases_to(fill));
}

void FrameWriter::paint_cells(const Frame& next, std::string& out) {
    for (int row = 1; row <= screen_rows; ++row) {
        const int base = (row - 1) * screen_columns;
        const bool stale = stale_rows_[static_cast<std::size_t>(row - 1)];
        stale_rows_[static_cast<std::size_t>(row - 1)] = false;
        int column = 1;
        while (column <= screen_columns) {
            const auto i = static_cast<std::size_t>(base + column - 1);
            if (!stale && next.cells[i] == shown_[i]) {
                ++column;
                continue;
            }
            const Cell cell = next.cells[i];
            // A long run of changed blanks in one attribute is erased in one sequence; to the
            // end of the row when the terminal is no wider than the screen. Only where erasing
            // takes the background: elsewhere the blanks are painted.
            if (cell.character == ' ' && erases_to(cell.attribute)) {
                int end = column;
                while (end <= screen_columns &&
                       next.cells[static_cast<std::size_t>(base + end - 1)] == cell)
                    ++end;
                const int run = end - column;
                const bool to_row_end = end > screen_columns && terminal_columns_ == screen_columns;
                if (to_row_end ? run > 3 : (run > 8 && abilities_.erase_characters)) {
                    move_to(row, column, out);
                    set_attribute(cell.attribute, out);
                    out += to_row_end ? std::string("\x1b[K") : csi(run, 'X');
                    std::fill_n(shown_.begin() + base + column - 1, run, cell);
                    column = end;
                    continue;
                }
            }
            // Close gaps on the same row by rewriting unchanged cells when that is cheaper
            // than a cursor move and needs no attribute change.
            if (place_ && place_->row == row && place_->column < column) {
                const int gap = column - place_->column;
                std::string fill;
                bool same_attribute = true;
                for (int c = place_->column; c < column; ++c) {
                    const Cell& g = next.cells[static_cast<std::size_t>(base + c - 1)];
                    if (g.attribute != attribute_) same_attribute = false;
                    fill += cp437_utf8(g.character);
                }
                if (same_attribute && fill.size() < csi(gap, 'C').size()) {
                    out += fill;
                    place_->column = column;
                }
            }
            move_to(row, column, out);
            set_attribute(cell.attribute, out);
            out += cp437_utf8(cell.character);
            shown_[i] = cell;
            place_->column = column + 1;
            ++column;
        }
    }
}

void FrameWriter::set_cursor(const Frame& next, std::string& out) {
    if (!abilities_.cursor_visibility) {
        // A cursor that cannot be hidden waits where the console's cursor is, not wherever
        // the last cell was painted.
        move_to(next.cursor_row, std::min(next.cursor_column, screen_columns), out);
        if (next.cursor != CursorShape::Hidden && abilities_.cursor_shape &&
            cursor_shown_ != next.cursor)
            out += next.cursor == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q";
        cursor_shown_ = next.cursor;
        return;
    }
    if (next.cursor == CursorShape::Hidden) {
        if (cursor_shown_ != CursorShape::Hidden) out += "\x1b[?25l";
        cursor_shown_ = CursorShape::Hidden;
        return;
    }
    move_to(next.cursor_row, std::min(next.cursor_column, screen_columns), out);
    if (cursor_shown_ != next.cursor) {
        // Blinking underline for overwrite, blinking block for insert.
        if (abilities_.cursor_shape)
            out += next.cursor == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q";
        out += "\x1b[?25h";
        cursor_shown_ = next.cursor;
    }
}

std::string FrameWriter::render(const Frame& next, TerminalSize size, int bells) {
    std::string out;
    if (!keypad_set_) {
        out += abilities_.keypad_on;
        keypad_set_ = true;
    }
    if (size.columns < screen_columns || size.rows < screen_rows) {
        if (!notice_shown_) {
            if (abilities_.cursor_visibility) out += "\x1b[?25l";
            out += "\x1b[0m\x1b[H\x1b[2J";
            out += notice.substr(0, static_cast<std::size_t>(std::max(size.columns, 0)));
            notice_shown_ = true;
            painted_ = false;
            attribute_.reset();
            place_.reset();
            cursor_shown_ = CursorShape::Hidden;
        }
        out.append(static_cast<std::size_t>(bells), '\a');
        return out;
    }
    notice_shown_ = false;
    terminal_columns_ = size.columns;
    std::string body;
    if (!painted_) {
        const std::uint8_t fill = commonest_blank_attribute(next.cells);
        attribute_.reset();
        // The clear empties the whole terminal; where it leaves the default colours, every
        // row of the screen is then painted.
        if (erases_to(fill)) set_attribute(fill, body);
        body += "\x1b[H\x1b[2J";
        place_ = Place{1, 1};
        shown_.fill(Cell{' ', fill});
        stale_rows_.fill(!erases_to(fill));
        painted_ = true;
    } else {
        scroll_if_cheaper(next, body);
    }
    paint_cells(next, body);
    body.append(static_cast<std::size_t>(bells), '\a');
    // The cursor is hidden while cells change, so it does not flicker across the screen.
    if (!body.empty() && abilities_.cursor_visibility && cursor_shown_ != CursorShape::Hidden) {
        out += "\x1b[?25l";
        cursor_shown_ = CursorShape::Hidden;
    }
    out += body;
    set_cursor(next, out);
    return out;
}

std::string FrameWriter::release(const Frame& last) {
    std::string out;
    if (notice_shown_) {
        out += "\r\n";  // the shell goes on below the notice, not glued to it
    } else {
        move_to(last.cursor_row, std::min(last.cursor_column, screen_columns), out);
    }
    out += reset();
    forget_terminal_state();
    return out;
}

std::string FrameWriter::signal_ending(const Frame& last, TerminalSize size) const {
    FrameWriter writer = *this;
    writer.forget_terminal_state();
    // CAN ends a sequence cut short; the scroll region is the whole screen again.
    std::string out = "\x18";
    if (abilities_.scroll_region) out += "\x1b[r";
    out += writer.render(last, size);
    out += writer.release(last);
    return out;
}

std::string FrameWriter::reset() const {
    std::string out = "\x1b[0m";
    if (abilities_.cursor_shape) out += "\x1b[0 q";
    if (abilities_.cursor_visibility) out += "\x1b[?25h";
    // Off whether or not a frame switched it on: harmless where it was never on.
    out += abilities_.keypad_off;
    return out;
}

void FrameWriter::forget_terminal_state() {
    attribute_.reset();
    place_.reset();
    cursor_shown_.reset();
}

std::string FrameWriter::full_repaint(const Frame& frame, const ScreenAbilities& abilities) {
    FrameWriter writer(abilities);
    std::string out;
    for (int row = 1; row <= screen_rows; ++row) {
        out += cursor_position(row, 1);
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& c =
                frame.cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
            writer.set_attribute(c.attribute, out);
            out += cp437_utf8(c.character);
        }
    }
    return out;
}

}  // namespace qav
