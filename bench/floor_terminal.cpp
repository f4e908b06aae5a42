/*
 * Prices and emits the terminal sequences the search chooses among, and keeps a simulated terminal
 * in step with them. Cursor moves, colour changes and scrolls each compare several equivalent
 * forms and take the one with the fewest bytes. Applying an op changes the simulated terminal and
 * returns the byte count, and it appends the bytes only when an output string is given. The search
 * can therefore try ops on copies of the terminal without text, and the final run over the same
 * ops produces the output. This depends on each cost formula agreeing exactly with the code that
 * writes the sequence.
 */
#include "bench/floor_terminal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/screen/cp437.h"
#include "core/screen/palette.h"

namespace qav::bench::floor {

namespace {

// A count of 1 is left out because it is the default parameter. Sequences::counted_cost prices
// this same form, so the two must change together.
void write_counted(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) out += std::to_string(n);
    out += final;
}

// Bytes that emit_step will write for the step. For a CUP to row 5, column 10 that is 4 + 1 + 2 =
// 7: escape, bracket, semicolon and final letter, then the digits.
int step_cost(const Step& s) {
    switch (s.piece) {
        case Piece::CR:
            return 1;
        case Piece::LF:
        case Piece::BS:
            return s.n;
        case Piece::RI:
            return 2 * s.n;
        case Piece::CUF:
        case Piece::CUB:
        case Piece::CUD:
        case Piece::CUU:
        case Piece::CHA:
        case Piece::VPA:
            return Sequences::counted_cost(s.n);
        case Piece::CUP:
            // Column 1 is the default, so it goes along with its semicolon: row 5 costs 4 bytes,
            // and the home position just 3.
            if (s.m == 1) return s.n == 1 ? 3 : 3 + Sequences::digits(s.n);
            return 4 + Sequences::digits(s.n) + Sequences::digits(s.m);
    }
    return 0;
}

// Has to write exactly as many bytes as step_cost reports for the same step, otherwise the counted
// total drifts from the size of the real output.
void emit_step(const Step& s, std::string& out) {
    switch (s.piece) {
        case Piece::CR:
            out += '\r';
            return;
        case Piece::LF:
            out.append(static_cast<std::size_t>(s.n), '\n');
            return;
        case Piece::BS:
            out.append(static_cast<std::size_t>(s.n), '\b');
            return;
        case Piece::RI:
            for (int i = 0; i < s.n; ++i) out += "\x1bM";
            return;
        case Piece::CUF:
            return write_counted(out, s.n, 'C');
        case Piece::CUB:
            return write_counted(out, s.n, 'D');
        case Piece::CUD:
            return write_counted(out, s.n, 'B');
        case Piece::CUU:
            return write_counted(out, s.n, 'A');
        case Piece::CHA:
            return write_counted(out, s.n, 'G');
        case Piece::VPA:
            return write_counted(out, s.n, 'd');
        case Piece::CUP:
            out += "\x1b[";
            // Row 1 can be dropped only together with column 1. Row 1, column 5 is written with
            // both numbers and takes 6 bytes, as step_cost counts it.
            if (s.n != 1 || s.m != 1) out += std::to_string(s.n);
            if (s.m != 1) out += ';' + std::to_string(s.m);
            out += 'H';
            return;
    }
}

}  // namespace

// Good for 1 to 999; rows, columns, counts and colour indexes are expected to stay within that.
int Sequences::digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// Price of a sequence with one numeric parameter: 3 bytes when the count is 1, 4 for 2 to 9, 5 for
// 10 to 99.
int Sequences::counted_cost(int n) {
    return 3 + (n == 1 ? 0 : digits(n));
}

// Derives the most it can cost to bring an arbitrary pen and place to a given one: the dearest
// full colour setting plus an absolute move to the far corner. FloorModel's prune drops states
// that cost more than the cheapest one plus this bound, since the cheapest could be turned into
// them for less.
Sequences::Sequences(const TerminalTraits& traits) : traits_(traits) {
    int longest = 0;
    for (int a = 0; a < 256; ++a) longest = std::max(longest, pen_cost(unknown, a));
    state_bound_ = longest + step_cost(Step{Piece::CUP, rows, columns});
}

// ---- cursor moves ----

void Sequences::consider(Path& best, std::initializer_list<Step> steps) const {
    // A path with a count of zero means no candidate has been taken yet, so the first is accepted
    // at whatever cost. On a tie the earlier candidate stays.
    int cost = 0;
    for (const Step& s : steps) cost += step_cost(s);
    if (best.count > 0 && cost >= best.cost) return;
    best.count = 0;
    for (const Step& s : steps) best.steps[static_cast<std::size_t>(best.count++)] = s;
    best.cost = cost;
}

// The cheapest way from `from` to row, column (the cursor moves only; cells unchanged).
Path Sequences::move(const Place& from, int row, int column) const {
    Path best;
    // A pending wrap needs a real move even when row and column already match, because the next
    // glyph would otherwise land on the following row.
    if (from.row == row && from.column == column && !from.phantom) return best;
    // The absolute address works from everywhere, so it goes in first and guarantees a result.
    // With row 0, meaning the place is not known, it is the sole choice.
    consider(best, {Step{Piece::CUP, row, column}});
    if (from.row == 0) return best;
    // Vertical parts, with no horizontal change.
    std::vector<Step> vertical;
    const int down = row - from.row;
    if (down > 0) {
        // A line feed costs one byte per row and keeps the column here, so two rows down take 2
        // bytes against 4 for a counted move.
        if (down <= 8) vertical.push_back({Piece::LF, down});
        if (traits_.down_by_count) vertical.push_back({Piece::CUD, down});
        if (traits_.move_to_row) vertical.push_back({Piece::VPA, row});
    } else if (down < 0) {
        if (traits_.up_by_count) vertical.push_back({Piece::CUU, -down});
        if (traits_.move_to_row) vertical.push_back({Piece::VPA, row});
        // One reverse index takes 2 bytes against 3 for the counted move up. For two rows both
        // would cost 4, so longer runs are not tried.
        if (down == -1 && traits_.reverse_index) vertical.push_back({Piece::RI, 1});
    }
    // Combines one horizontal part with each vertical form and keeps the cheapest. At most two
    // horizontal steps and one vertical step are joined, which fits the three slots of a path.
    // From row 5, column 10 to row 6, column 1, a carriage return and a line feed cost 2 bytes
    // where the absolute address costs 4.
    auto with_vertical = [&](std::initializer_list<Step> horizontal) {
        if (down == 0) {
            consider(best, horizontal);
            return;
        }
        for (const Step& v : vertical) {
            std::array<Step, 3> all{};
            int n = 0;
            // After a carriage return or column address the wrap is no longer pending, so
            // the vertical part may follow; otherwise it goes first.
            const bool horizontal_first =
                horizontal.size() > 0 &&
                (horizontal.begin()->piece == Piece::CR || horizontal.begin()->piece == Piece::CHA);
            if (!horizontal_first) all[static_cast<std::size_t>(n++)] = v;
            for (const Step& h : horizontal) all[static_cast<std::size_t>(n++)] = h;
            if (horizontal_first) all[static_cast<std::size_t>(n++)] = v;
            int cost = 0;
            for (int i = 0; i < n; ++i) cost += step_cost(all[static_cast<std::size_t>(i)]);
            if (best.count > 0 && cost >= best.cost) continue;
            best.steps = all;
            best.count = n;
            best.cost = cost;
        }
    };
    // From a pending wrap only a carriage return or a column address is safe.
    if (column == 1) {
        with_vertical({Step{Piece::CR}});
    } else {
        with_vertical({Step{Piece::CR}, Step{Piece::CUF, column - 1}});
    }
    if (traits_.move_to_column) with_vertical({Step{Piece::CHA, column}});
    // The relative moves below start from the current column, which cannot be relied on while a
    // wrap is pending.
    if (from.phantom) return best;
    const int right = column - from.column;
    if (right == 0) {
        if (down != 0) with_vertical({});
    } else if (right > 0) {
        with_vertical({Step{Piece::CUF, right}});
    } else {
        // Up to three backspaces beat a counted move left, which takes 4 bytes for 2 to 9 columns;
        // a fourth would only tie.
        if (traits_.backspace && -right <= 3) with_vertical({Step{Piece::BS, -right}});
        if (traits_.left_by_count) with_vertical({Step{Piece::CUB, -right}});
    }
    return best;
}

// ---- colours ----

void Sequences::pen_parameters(int from, int to, std::vector<std::string>& params) const {
    // The attribute holds the foreground in its low four bits, the background in the next three
    // and blink in the top bit.
    const int fg = to & 0x0F, bg = (to >> 4) & 7;
    const bool blink = (to & 0x80) != 0;
    const bool eight = traits_.palette == Palette::Ansi8;
    // With the old pen unknown, everything is stated after a reset. The eight-colour palette adds
    // bold as the bright half of the foreground.
    if (from < 0) {
        params.push_back("0");
        params.push_back(colour_parameters(fg, false));
        if (eight && fg >= 8) params.push_back("1");
        params.push_back(colour_parameters(bg, true));
        if (blink) params.push_back("5");
        return;
    }
    const int old_fg = from & 0x0F, old_bg = (from >> 4) & 7;
    const bool old_blink = (from & 0x80) != 0;
    if (eight) {
        // Nothing in such a description says that bold or blink can be switched off
        // alone: only a reset does it.
        if ((old_fg >= 8 && fg < 8) || (old_blink && !blink)) {
            // Starts the list again as a full reset, so nothing collected earlier is sent as well.
            // The recursive call takes the unknown-pen branch and goes no deeper.
            params.clear();
            pen_parameters(unknown, to, params);
            return;
        }
        // The base colour and bold are compared separately, so going from 0x07 to 0x0F sends just
        // the bold parameter.
        if ((old_fg & 7) != (fg & 7)) params.push_back(colour_parameters(fg, false));
        if (old_fg < 8 && fg >= 8) params.push_back("1");
    } else if (old_fg != fg) {
        params.push_back(colour_parameters(fg, false));
    }
    if (old_bg != bg) params.push_back(colour_parameters(bg, true));
    if (old_blink != blink) params.push_back(blink ? "5" : "25");
}

// Three bytes for escape, bracket and final letter, one semicolon between neighbours, then the
// parameters themselves. The list must not be empty.
int Sequences::parameters_cost(const std::vector<std::string>& params) {
    int cost = 3 + static_cast<int>(params.size()) - 1;
    for (const std::string& p : params) cost += static_cast<int>(p.size());
    return cost;
}

// SGR from pen `from` to attribute `to`: the changed parts, or a reset and all of them.
int Sequences::pen(int from, int to, std::string* out) const {
    // Equal pens cost nothing, so callers may put a pen op before every cell without checking. It
    // also keeps an empty change list from being written, which a terminal would read as a reset.
    if (from == to) return 0;
    std::vector<std::string> changed, reset;
    if (from >= 0) pen_parameters(from, to, changed);
    pen_parameters(unknown, to, reset);
    // A reset can be shorter when blink goes off. In the sixteen-colour palette, 0x9F to 0x07
    // takes 11 bytes as two colours and 25, but 10 as 0 and two colours.
    const std::vector<std::string>& use =
        from >= 0 && parameters_cost(changed) <= parameters_cost(reset) ? changed : reset;
    if (out != nullptr) {
        *out += "\x1b[";
        for (std::size_t i = 0; i < use.size(); ++i) {
            if (i > 0) *out += ';';
            *out += use[i];
        }
        *out += 'm';
    }
    return parameters_cost(use);
}
// Glyphs are sent as UTF-8, so a box-drawing character costs three bytes and an ASCII letter one.
int Sequences::glyph_cost(std::uint8_t character) {
    return static_cast<int>(cp437_utf8(character).size());
}

// ---- ops on the terminal ----

int Sequences::apply(const Op& op, Terminal& t, std::string* out) const {
    switch (op.kind) {
        case OpKind::Move: {
            const Path path = move(t.place, op.a, op.b);
            if (out != nullptr)
                for (int i = 0; i < path.count; ++i)
                    emit_step(path.steps[static_cast<std::size_t>(i)], *out);
            t.place = Place{op.a, op.b, false};
            return path.cost;
        }
        case OpKind::Pen: {
            const int cost = pen(t.pen, op.a, out);
            t.pen = op.a;
            return cost;
        }
        case OpKind::Put: {
            // Carries out the postponed autowrap before the cell index is computed. The place must
            // be known, and a wrap pending on the last row must not be followed by another glyph.
            if (t.place.phantom) t.place = Place{t.place.row + 1, 1, false};
            t.cells[static_cast<std::size_t>((t.place.row - 1) * columns + t.place.column - 1)] =
                Shown{static_cast<std::uint8_t>(op.a), t.pen};
            // Writing the last column leaves the cursor there with the wrap pending, which lets
            // the next row start without a move.
            if (t.place.column == columns) {
                t.place.phantom = true;
            } else {
                ++t.place.column;
            }
            if (out != nullptr) *out += cp437_utf8(static_cast<std::uint8_t>(op.a));
            return glyph_cost(static_cast<std::uint8_t>(op.a));
        }
        case OpKind::EraseLine:
        case OpKind::EraseChars: {
            // Both erases leave the cursor where it is. The number of cells changed is cut at the
            // row's end, while the sequence still carries the count asked for.
            const int n = op.kind == OpKind::EraseLine
                              ? columns - t.place.column + 1
                              : std::min(op.a, columns - t.place.column + 1);
            const int erased = traits_.back_colour_erase ? t.pen : defaults;
            for (int i = 0; i < n; ++i)
                t.cells[static_cast<std::size_t>((t.place.row - 1) * columns + t.place.column - 1 +
                                                 i)] = Shown{' ', erased};
            if (op.kind == OpKind::EraseLine) {
                if (out != nullptr) *out += "\x1b[K";
                return 3;
            }
            if (out != nullptr) write_counted(*out, op.a, 'X');
            return counted_cost(op.a);
        }
        case OpKind::Clear: {
            const int erased = traits_.back_colour_erase ? t.pen : defaults;
            // The place is left alone, since clearing the screen does not move the cursor.
            t.cells.fill(Shown{' ', erased});
            t.known = true;
            if (out != nullptr) *out += "\x1b[2J";
            return 4;
        }
        case OpKind::Scroll:
            return scroll(op.a, op.b, op.c, t, out);
        case OpKind::Show: {
            int cost = 0;
            if (traits_.cursor_style && t.shape != op.a) {
                if (out != nullptr)
                    *out +=
                        op.a == static_cast<int>(CursorShape::Underline) ? "\x1b[3 q" : "\x1b[1 q";
                cost += 5;
                t.shape = op.a;
            }
            // Only the value 1 counts as visible, and Hide tests for 0, so a state that is neither
            // makes both ops send their sequence.
            if (t.visible != 1) {
                if (out != nullptr) *out += "\x1b[?25h";
                cost += 6;
                t.visible = 1;
            }
            return cost;
        }
        case OpKind::Hide:
            if (t.visible == 0) return 0;
            if (out != nullptr) *out += "\x1b[?25l";
            t.visible = 0;
            return 6;
    }
    return 0;
}

// Rows top..bottom move up by k (down when negative); the rows that come in are blank.
// Deleting or inserting lines does it where the region reaches the bottom row; otherwise a
// scroll region is set around a scroll (or line feeds at its foot, reverse indexes at its
// head).
int Sequences::scroll(int top, int bottom, int k, Terminal& t, std::string* out) const {
    const int n = std::abs(k);
    const bool whole = top == 1 && bottom == rows;
    int by_lines = INT_MAX;
    // Line deletion and insertion ignore the column, so the current one is kept to make the move
    // cheaper.
    const int column = t.place.row > 0 && !t.place.phantom ? t.place.column : 1;
    if (traits_.insert_delete_lines && bottom == rows)
        by_lines = move_cost(t.place, top, column) + counted_cost(n);
    int by_region = INT_MAX;
    if (whole || traits_.scroll_region) {
        // Counts setting the region and resetting it afterwards. Rows 5 to 20 moved by two with a
        // counted scroll cost 7 + 4 + 3 = 14 bytes; the whole screen needs no region and pays just
        // for the scroll.
        by_region = whole ? 0 : 4 + digits(top) + digits(bottom) + 3;
        const Place home = whole ? t.place : Place{1, 1, false};
        if (traits_.scroll_by_count) {
            by_region += counted_cost(n);
        } else {
            // Without counted scrolls the cursor must stand on the edge where rows come in: the
            // bottom for line feeds of one byte, the top for reverse indexes of two.
            by_region += move_cost(home, k > 0 ? bottom : top, 1) + (k > 0 ? n : 2 * n);
        }
    }
    int cost = 0;
    if (by_lines <= by_region) {
        cost += apply(Op{OpKind::Move, top, column}, t, out);
        if (out != nullptr) write_counted(*out, n, k > 0 ? 'M' : 'L');
        cost += counted_cost(n);
        t.place = Place{};  // terminals differ on where the cursor goes
    } else {
        if (!whole) {
            if (out != nullptr)
                *out += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
            cost += 4 + digits(top) + digits(bottom);
            t.place = Place{1, 1, false};  // setting the region homes the cursor
        }
        if (traits_.scroll_by_count) {
            if (out != nullptr) write_counted(*out, n, k > 0 ? 'S' : 'T');
            cost += counted_cost(n);
        } else {
            cost += apply(Op{OpKind::Move, k > 0 ? bottom : top, 1}, t, out);
            if (out != nullptr) {
                for (int i = 0; i < n; ++i) *out += k > 0 ? "\n" : "\x1bM";
            }
            cost += k > 0 ? n : 2 * n;
        }
        if (!whole) {
            if (out != nullptr) *out += "\x1b[r";
            cost += 3;
            // Resetting the region homes the cursor just as setting it does.
            t.place = Place{1, 1, false};
        }
    }
    // Incoming rows take the current pen's background, which is why scroll_candidates puts a pen
    // op before the scroll.
    const Shown blank{' ', traits_.back_colour_erase ? t.pen : defaults};
    auto row_at = [&t](int r) { return t.cells.begin() + (r - 1) * columns; };
    if (k > 0) {
        // With rows 1 to 5 and k = 2, rows 3 to 5 go to 1 to 3, and rows 4 and 5 become blank. The
        // distance must not exceed the height of the region.
        std::copy(row_at(top + n), row_at(bottom + 1), row_at(top));
        std::fill(row_at(bottom + 1 - n), row_at(bottom + 1), blank);
    } else {
        // Moving down overlaps the other way, so the copy runs from the end; a forward copy would
        // overwrite rows before they were read.
        std::copy_backward(row_at(top), row_at(bottom + 1 - n), row_at(bottom + 1));
        std::fill(row_at(top), row_at(top + n), blank);
    }
    return cost;
}

std::string Sequences::colour_parameters(int cga, bool background) const {
    const auto index = static_cast<std::size_t>(cga);
    switch (traits_.palette) {
        case Palette::Ansi8:
            // The bright bit is dropped here because pen_parameters sends it as bold.
            return std::to_string((background ? 40 : 30) + cga_to_ansi[index & 7]);
        case Palette::Ansi16:
            if (background) return std::to_string(40 + cga_to_ansi[index & 7]);
            return std::to_string((cga >= 8 ? 90 : 30) + cga_to_ansi[index & 7]);
        case Palette::Indexed256:
            return (background ? "48;5;" : "38;5;") + std::to_string(traits_.indexed[index]);
        case Palette::Rgb: {
            // The colour is packed with red highest, so 0xAA5500 becomes 170;85;0. Red is not
            // masked, so entries must fit in 24 bits.
            const std::uint32_t rgb = cga_rgb[index];
            return (background ? "48;2;" : "38;2;") + std::to_string(rgb >> 16) + ';' +
                   std::to_string((rgb >> 8) & 0xFF) + ';' + std::to_string(rgb & 0xFF);
        }
    }
    return {};
}

}  // namespace qav::bench::floor
