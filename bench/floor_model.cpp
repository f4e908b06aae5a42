#include "bench/floor_model.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

#include "core/cp437.h"

namespace qav::bench {

namespace {

constexpr int rows = screen_rows;
constexpr int columns = screen_columns;
constexpr int unknown = -1;   // a pen or cursor shape the terminal may have in any state
constexpr int defaults = -2;  // a cell erased in the terminal's own colours (no back-colour erase)
constexpr int max_scroll = 6;
constexpr int kept_states = 48;  // cursor and colour states carried from one row to the next

constexpr std::array<int, 8> cga_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::array<std::uint32_t, 16> cga_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

int digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}
// CSI n X with the count left out when it is one.
int counted_cost(int n) {
    return 3 + (n == 1 ? 0 : digits(n));
}
void write_counted(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) out += std::to_string(n);
    out += final;
}

struct Shown {
    std::uint8_t character = ' ';
    int attribute = defaults;
};
using ShownGrid = std::array<Shown, rows * columns>;

bool matches(const Shown& s, const Cell& c) {
    return s.attribute == c.attribute && s.character == c.character;
}

struct Place {
    int row = 0;  // 0: unknown
    int column = 0;
    bool phantom = false;  // after the last column: the next character wraps
    friend bool operator==(const Place&, const Place&) = default;
};

enum class OpKind { Move, Pen, Put, EraseLine, EraseChars, Clear, Scroll, Show, Hide };
struct Op {
    OpKind kind;
    int a = 0, b = 0, c = 0;
};

// The ops of one row, chained to those of the rows before.
struct Trace {
    std::shared_ptr<const Trace> before;
    std::vector<Op> ops;
};
using TracePtr = std::shared_ptr<const Trace>;

struct Entry {
    int cost = 0;
    Place place;
    int pen = unknown;
    TracePtr trace;
};

struct Terminal {
    bool known = false;
    ShownGrid cells{};
    Place place;
    int pen = unknown;
    int shape = unknown;    // CursorShape last set
    int visible = unknown;  // 0 hidden, 1 shown
};

enum class Piece { CR, LF, BS, CUF, CUB, CUD, CUU, CHA, VPA, CUP, RI };
struct Step {
    Piece piece;
    int n = 0, m = 0;
};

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
            return counted_cost(s.n);
        case Piece::CUP:
            if (s.m == 1) return s.n == 1 ? 3 : 3 + digits(s.n);
            return 4 + digits(s.n) + digits(s.m);
    }
    return 0;
}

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
            if (s.n != 1 || s.m != 1) out += std::to_string(s.n);
            if (s.m != 1) out += ';' + std::to_string(s.m);
            out += 'H';
            return;
    }
}

struct Path {
    std::array<Step, 3> steps{};
    int count = 0;
    int cost = 0;
};

}  // namespace

struct FloorModel::Impl {
    const TerminalTraits& traits;
    const FloorModel& model;
    Terminal terminal;
    int state_bound = 0;  // the most a carried state can save over the cheapest one

    Impl(const TerminalTraits& t, const FloorModel& m) : traits(t), model(m) {
        int longest = 0;
        for (int a = 0; a < 256; ++a) longest = std::max(longest, pen_cost(unknown, a));
        state_bound = longest + step_cost(Step{Piece::CUP, rows, columns});
    }

    int fill() const { return traits.back_colour_erase ? terminal.pen : defaults; }

    // ---- cursor moves ----

    void consider(Path& best, std::initializer_list<Step> steps) const {
        int cost = 0;
        for (const Step& s : steps) cost += step_cost(s);
        if (best.count > 0 && cost >= best.cost) return;
        best.count = 0;
        for (const Step& s : steps) best.steps[static_cast<std::size_t>(best.count++)] = s;
        best.cost = cost;
    }

    // The cheapest way from `from` to row, column (the cursor moves only; cells unchanged).
    Path move(const Place& from, int row, int column) const {
        Path best;
        if (from.row == row && from.column == column && !from.phantom) return best;
        consider(best, {Step{Piece::CUP, row, column}});
        if (from.row == 0) return best;
        // Vertical parts, with no horizontal change.
        std::vector<Step> vertical;
        const int down = row - from.row;
        if (down > 0) {
            if (down <= 8) vertical.push_back({Piece::LF, down});
            if (traits.down_by_count) vertical.push_back({Piece::CUD, down});
            if (traits.move_to_row) vertical.push_back({Piece::VPA, row});
        } else if (down < 0) {
            if (traits.up_by_count) vertical.push_back({Piece::CUU, -down});
            if (traits.move_to_row) vertical.push_back({Piece::VPA, row});
            if (down == -1 && traits.reverse_index) vertical.push_back({Piece::RI, 1});
        }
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
                    horizontal.size() > 0 && (horizontal.begin()->piece == Piece::CR ||
                                              horizontal.begin()->piece == Piece::CHA);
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
        if (traits.move_to_column) with_vertical({Step{Piece::CHA, column}});
        if (from.phantom) return best;
        const int right = column - from.column;
        if (right == 0) {
            if (down != 0) with_vertical({});
        } else if (right > 0) {
            with_vertical({Step{Piece::CUF, right}});
        } else {
            if (traits.backspace && -right <= 3) with_vertical({Step{Piece::BS, -right}});
            if (traits.left_by_count) with_vertical({Step{Piece::CUB, -right}});
        }
        return best;
    }

    int move_cost(const Place& from, int row, int column) const {
        return move(from, row, column).cost;
    }

    // ---- colours ----

    void pen_parameters(int from, int to, std::vector<std::string>& params) const {
        const int fg = to & 0x0F, bg = (to >> 4) & 7;
        const bool blink = (to & 0x80) != 0;
        const bool eight = traits.palette == Palette::Ansi8;
        if (from < 0) {
            params.push_back("0");
            params.push_back(model.colour_parameters(fg, false));
            if (eight && fg >= 8) params.push_back("1");
            params.push_back(model.colour_parameters(bg, true));
            if (blink) params.push_back("5");
            return;
        }
        const int old_fg = from & 0x0F, old_bg = (from >> 4) & 7;
        const bool old_blink = (from & 0x80) != 0;
        if (eight) {
            // Nothing in such a description says that bold or blink can be switched off
            // alone: only a reset does it.
            if ((old_fg >= 8 && fg < 8) || (old_blink && !blink)) {
                params.clear();
                pen_parameters(unknown, to, params);
                return;
            }
            if ((old_fg & 7) != (fg & 7)) params.push_back(model.colour_parameters(fg, false));
            if (old_fg < 8 && fg >= 8) params.push_back("1");
        } else if (old_fg != fg) {
            params.push_back(model.colour_parameters(fg, false));
        }
        if (old_bg != bg) params.push_back(model.colour_parameters(bg, true));
        if (old_blink != blink) params.push_back(blink ? "5" : "25");
    }

    static int parameters_cost(const std::vector<std::string>& params) {
        int cost = 3 + static_cast<int>(params.size()) - 1;
        for (const std::string& p : params) cost += static_cast<int>(p.size());
        return cost;
    }

    // SGR from pen `from` to attribute `to`: the changed parts, or a reset and all of them.
    int pen(int from, int to, std::string* out) const {
        if (from == to) return 0;
        std::vector<std::string> changed, reset;
        if (from >= 0) pen_parameters(from, to, changed);
        pen_parameters(unknown, to, reset);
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
    int pen_cost(int from, int to) const { return pen(from, to, nullptr); }

    static int glyph_cost(std::uint8_t character) {
        return static_cast<int>(cp437_utf8(character).size());
    }

    // ---- ops on the terminal ----

    int apply(const Op& op, Terminal& t, std::string* out) const {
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
                if (t.place.phantom) t.place = Place{t.place.row + 1, 1, false};
                t.cells[static_cast<std::size_t>((t.place.row - 1) * columns + t.place.column -
                                                 1)] =
                    Shown{static_cast<std::uint8_t>(op.a), t.pen};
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
                const int n = op.kind == OpKind::EraseLine
                                  ? columns - t.place.column + 1
                                  : std::min(op.a, columns - t.place.column + 1);
                const int erased = traits.back_colour_erase ? t.pen : defaults;
                for (int i = 0; i < n; ++i)
                    t.cells[static_cast<std::size_t>((t.place.row - 1) * columns + t.place.column -
                                                     1 + i)] = Shown{' ', erased};
                if (op.kind == OpKind::EraseLine) {
                    if (out != nullptr) *out += "\x1b[K";
                    return 3;
                }
                if (out != nullptr) write_counted(*out, op.a, 'X');
                return counted_cost(op.a);
            }
            case OpKind::Clear: {
                const int erased = traits.back_colour_erase ? t.pen : defaults;
                t.cells.fill(Shown{' ', erased});
                t.known = true;
                if (out != nullptr) *out += "\x1b[2J";
                return 4;
            }
            case OpKind::Scroll:
                return scroll(op.a, op.b, op.c, t, out);
            case OpKind::Show: {
                int cost = 0;
                if (traits.cursor_style && t.shape != op.a) {
                    if (out != nullptr)
                        *out += op.a == static_cast<int>(CursorShape::Underline) ? "\x1b[3 q"
                                                                                 : "\x1b[1 q";
                    cost += 5;
                    t.shape = op.a;
                }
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
    int scroll(int top, int bottom, int k, Terminal& t, std::string* out) const {
        const int n = std::abs(k);
        const bool whole = top == 1 && bottom == rows;
        int by_lines = INT_MAX;
        const int column = t.place.row > 0 && !t.place.phantom ? t.place.column : 1;
        if (traits.insert_delete_lines && bottom == rows)
            by_lines = move_cost(t.place, top, column) + counted_cost(n);
        int by_region = INT_MAX;
        if (whole || traits.scroll_region) {
            by_region = whole ? 0 : 4 + digits(top) + digits(bottom) + 3;
            const Place home = whole ? t.place : Place{1, 1, false};
            if (traits.scroll_by_count) {
                by_region += counted_cost(n);
            } else {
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
            if (traits.scroll_by_count) {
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
                t.place = Place{1, 1, false};
            }
        }
        const Shown blank{' ', traits.back_colour_erase ? t.pen : defaults};
        auto row_at = [&t](int r) { return t.cells.begin() + (r - 1) * columns; };
        if (k > 0) {
            std::copy(row_at(top + n), row_at(bottom + 1), row_at(top));
            std::fill(row_at(bottom + 1 - n), row_at(bottom + 1), blank);
        } else {
            std::copy_backward(row_at(top), row_at(bottom + 1 - n), row_at(bottom + 1));
            std::fill(row_at(top), row_at(top + n), blank);
        }
        return cost;
    }

    // ---- one row ----

    struct Node {
        int cost = INT_MAX;
        int from = -1;
        Place place;
        int pen = unknown;
        int frontier = 0;  // every changed cell up to this column is right
        bool after_erase = false;
        enum class Kind { Source, Write, EraseChars, EraseLine } kind = Kind::Source;
        int column = 0;  // Write: the cell; EraseChars: the first; EraseLine: the start
        int count = 0;   // EraseChars
    };

    void paint_row_variant(int r, const Shown* shown, const Cell* target,
                           const std::vector<Entry>& in, int erase_from, int erase_attribute,
                           std::vector<Entry>& out) const {
        const bool erases = erase_from > 0;
        std::array<Shown, columns + 2> now{};
        std::array<bool, columns + 2> bad{};
        for (int c = 1; c <= columns; ++c) {
            now[static_cast<std::size_t>(c)] = shown[c - 1];
            if (erases && c >= erase_from)
                now[static_cast<std::size_t>(c)] =
                    Shown{' ', traits.back_colour_erase ? erase_attribute : defaults};
            bad[static_cast<std::size_t>(c)] =
                !matches(now[static_cast<std::size_t>(c)], target[c - 1]);
        }
        std::array<int, columns + 2> next_bad{};
        next_bad[columns + 1] = columns + 1;
        for (int c = columns; c >= 1; --c)
            next_bad[static_cast<std::size_t>(c)] =
                bad[static_cast<std::size_t>(c)] ? c : next_bad[static_cast<std::size_t>(c + 1)];

        std::vector<Node> nodes;
        for (const Entry& e : in) {
            Node n;
            n.cost = e.cost;
            n.place = e.place;
            n.pen = e.pen;
            nodes.push_back(n);
        }
        const int sources = static_cast<int>(nodes.size());
        const int writes = sources;  // Write node of column c at writes + c - 1
        for (int c = 1; c <= columns; ++c) {
            Node n;
            n.kind = Node::Kind::Write;
            n.column = c;
            n.frontier = c;
            n.after_erase = erases && c >= erase_from;
            n.pen = target[c - 1].attribute;
            n.place = c < columns ? Place{r, c + 1, false} : Place{r, columns, true};
            nodes.push_back(n);
        }
        // Runs of target blanks whose changed part can be erased in one go.
        const int erase_chars_first = static_cast<int>(nodes.size());
        if (traits.erase_characters && traits.back_colour_erase) {
            int c = 1;
            while (c <= columns) {
                const Cell& cell = target[c - 1];
                int end = c;
                const bool split = erases && c < erase_from;
                while (end <= columns && target[end - 1] == cell && cell.character == ' ' &&
                       !(split && end >= erase_from))
                    ++end;
                if (end == c) {
                    ++c;
                    continue;
                }
                int first = c, last = end - 1;
                while (first <= last && !bad[static_cast<std::size_t>(first)]) ++first;
                while (last >= first && !bad[static_cast<std::size_t>(last)]) --last;
                if (last - first + 1 >= 3) {
                    Node n;
                    n.kind = Node::Kind::EraseChars;
                    n.column = first;
                    n.count = last - first + 1;
                    n.frontier = last;
                    n.after_erase = erases && first >= erase_from;
                    n.pen = cell.attribute;
                    n.place = Place{r, first, false};
                    nodes.push_back(n);
                }
                c = end;
            }
        }
        const int erase_chars_end = static_cast<int>(nodes.size());
        int erase_line = -1;
        if (erases) {
            Node n;
            n.kind = Node::Kind::EraseLine;
            n.column = erase_from;
            n.frontier = erase_from - 1;
            n.after_erase = true;
            n.pen = erase_attribute;
            n.place = Place{r, erase_from, false};
            erase_line = static_cast<int>(nodes.size());
            nodes.push_back(n);
        }

        auto relax = [&nodes](int to, int from, int cost) {
            if (cost < nodes[static_cast<std::size_t>(to)].cost) {
                nodes[static_cast<std::size_t>(to)].cost = cost;
                nodes[static_cast<std::size_t>(to)].from = from;
            }
        };
        auto expand = [&](int u) {
            const Node& node = nodes[static_cast<std::size_t>(u)];
            if (node.cost == INT_MAX) return;
            const int h = node.frontier;
            const bool before_erase = erases && !node.after_erase;
            int limit = next_bad[static_cast<std::size_t>(h + 1)];
            int last_write = limit;
            if (before_erase) {
                if (limit >= erase_from) {
                    relax(erase_line, u,
                          node.cost + move_cost(node.place, r, erase_from) +
                              pen_cost(node.pen, erase_attribute) + 3);
                    limit = columns + 1;  // nothing before the erase must be written
                }
                last_write = std::min(limit, erase_from - 1);
            } else if (limit > columns) {
                out.push_back(
                    Entry{node.cost, node.place, node.pen, trace_of(nodes, u, r, target, in)});
                return;
            }
            for (int j = h + 1; j <= std::min(last_write, columns); ++j) {
                const Cell& cell = target[j - 1];
                const bool wraps = node.place.phantom && node.place.row == r - 1 && j == 1;
                const int mv = wraps ? 0 : move_cost(node.place, r, j);
                relax(writes + j - 1, u,
                      node.cost + mv + pen_cost(node.pen, cell.attribute) +
                          glyph_cost(cell.character));
            }
            for (int x = erase_chars_first; x < erase_chars_end; ++x) {
                const Node& run = nodes[static_cast<std::size_t>(x)];
                if (run.column != limit || run.after_erase != (erases && node.after_erase))
                    continue;
                relax(x, u,
                      node.cost + move_cost(node.place, r, run.column) +
                          pen_cost(node.pen, run.pen) + counted_cost(run.count));
            }
        };
        for (int u = 0; u < sources; ++u) expand(u);
        if (erases && erase_from == 1) expand(erase_line);
        for (int f = 1; f <= columns; ++f) {
            expand(writes + f - 1);
            for (int x = erase_chars_first; x < erase_chars_end; ++x)
                if (nodes[static_cast<std::size_t>(x)].frontier == f) expand(x);
            if (erases && f == erase_from - 1) expand(erase_line);
        }
    }

    TracePtr trace_of(const std::vector<Node>& nodes, int end, int r, const Cell* target,
                      const std::vector<Entry>& in) const {
        std::vector<Op> ops;
        int u = end;
        while (nodes[static_cast<std::size_t>(u)].kind != Node::Kind::Source) {
            const Node& n = nodes[static_cast<std::size_t>(u)];
            const Node& from = nodes[static_cast<std::size_t>(n.from)];
            // Pushed in reverse: the cell op, the pen, the move.
            switch (n.kind) {
                case Node::Kind::Write:
                    ops.push_back(Op{OpKind::Put, target[n.column - 1].character});
                    ops.push_back(Op{OpKind::Pen, target[n.column - 1].attribute});
                    if (!(from.place.phantom && from.place.row == r - 1 && n.column == 1))
                        ops.push_back(Op{OpKind::Move, r, n.column});
                    break;
                case Node::Kind::EraseChars:
                    ops.push_back(Op{OpKind::EraseChars, n.count});
                    ops.push_back(Op{OpKind::Pen, n.pen});
                    ops.push_back(Op{OpKind::Move, r, n.column});
                    break;
                case Node::Kind::EraseLine:
                    ops.push_back(Op{OpKind::EraseLine});
                    ops.push_back(Op{OpKind::Pen, n.pen});
                    ops.push_back(Op{OpKind::Move, r, n.column});
                    break;
                case Node::Kind::Source:
                    break;
            }
            u = n.from;
        }
        std::reverse(ops.begin(), ops.end());
        auto trace = std::make_shared<Trace>();
        trace->ops = std::move(ops);
        trace->before = in[static_cast<std::size_t>(u)].trace;
        return trace;
    }

    std::vector<Entry> paint_row(int r, const Shown* shown, const Cell* target,
                                 const std::vector<Entry>& in) const {
        bool changed = false;
        for (int c = 0; c < columns; ++c)
            if (!matches(shown[c], target[c])) changed = true;
        if (!changed) return in;
        // Erasing to the row's end can start at any run of blanks (with back-colour erase).
        std::vector<std::pair<int, int>> variants = {{0, 0}};
        if (traits.back_colour_erase) {
            int c = 1;
            while (c <= columns) {
                const Cell& cell = target[c - 1];
                int end = c;
                while (end <= columns && target[end - 1] == cell && cell.character == ' ') ++end;
                if (end > c && (end - c >= 3 || end > columns))
                    variants.push_back({c, cell.attribute});
                c = std::max(end, c + 1);
            }
        }
        std::vector<Entry> out;
        for (const auto& [from, attribute] : variants)
            paint_row_variant(r, shown, target, in, from, attribute, out);
        return prune(std::move(out));
    }

    std::vector<Entry> prune(std::vector<Entry> states) const {
        std::sort(states.begin(), states.end(),
                  [](const Entry& a, const Entry& b) { return a.cost < b.cost; });
        std::vector<Entry> kept;
        for (const Entry& e : states) {
            if (!kept.empty() && e.cost > kept.front().cost + state_bound) break;
            const bool seen = std::any_of(kept.begin(), kept.end(), [&e](const Entry& k) {
                return k.place == e.place && k.pen == e.pen;
            });
            if (seen) continue;
            kept.push_back(e);
            if (static_cast<int>(kept.size()) == kept_states) break;
        }
        return kept;
    }

    // ---- the whole screen ----

    // The cheapest way to paint every row from `start`, then set the cursor; INT_MAX when no
    // way was found.
    int paint(const Terminal& start, const Frame& next, std::vector<Op>& ops) const {
        std::vector<Entry> states = {Entry{0, start.place, start.pen, nullptr}};
        for (int r = 1; r <= rows; ++r) {
            const auto base = static_cast<std::size_t>((r - 1) * columns);
            states = paint_row(r, start.cells.data() + base, next.cells.data() + base, states);
            if (states.empty()) return INT_MAX;
        }
        int best = INT_MAX;
        const Entry* chosen = nullptr;
        std::vector<Op> finish;
        for (const Entry& e : states) {
            Terminal t = start;
            t.place = e.place;
            t.pen = e.pen;
            std::vector<Op> tail = cursor_ops(next);
            int cost = e.cost;
            for (const Op& op : tail) cost += apply(op, t, nullptr);
            if (cost < best) {
                best = cost;
                chosen = &e;
                finish = std::move(tail);
            }
        }
        std::vector<const Trace*> chain;
        for (const Trace* t = chosen->trace.get(); t != nullptr; t = t->before.get())
            chain.push_back(t);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            ops.insert(ops.end(), (*it)->ops.begin(), (*it)->ops.end());
        ops.insert(ops.end(), finish.begin(), finish.end());
        return best;
    }

    static std::vector<Op> cursor_ops(const Frame& next) {
        if (next.cursor == CursorShape::Hidden) return {Op{OpKind::Hide}};
        return {Op{OpKind::Move, next.cursor_row, std::min(next.cursor_column, columns)},
                Op{OpKind::Show, static_cast<int>(next.cursor)}};
    }

    // The blank attributes the target uses most, commonest first.
    static std::vector<int> blank_attributes(const Frame& next, std::size_t how_many) {
        std::map<int, int> count;
        for (const Cell& c : next.cells)
            if (c.character == ' ') ++count[c.attribute];
        std::vector<std::pair<int, int>> sorted(count.begin(), count.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.second > b.second; });
        std::vector<int> out;
        for (std::size_t i = 0; i < sorted.size() && i < how_many; ++i)
            out.push_back(sorted[i].first);
        if (out.empty()) out.push_back(startup_attribute);
        return out;
    }

    // A rough price of turning shown row `from` into target row `to`: the bytes of the cells
    // that differ. Only used to pick the scrolls worth a full search.
    static int rough(const Shown* from, const Cell* to) {
        int cost = 0;
        for (int c = 0; c < columns; ++c)
            if (!matches(from[c], to[c])) cost += glyph_cost(to[c].character);
        return cost;
    }

    std::vector<std::vector<Op>> scroll_candidates(const Frame& next) const {
        std::vector<std::vector<Op>> out;
        const int fill_attribute = blank_attributes(next, 1).front();
        const Shown blank{' ', traits.back_colour_erase ? fill_attribute : defaults};
        std::array<Shown, columns> blank_row;
        blank_row.fill(blank);
        auto shown_row = [this](int r) { return terminal.cells.data() + (r - 1) * columns; };
        auto target_row = [&next](int r) { return next.cells.data() + (r - 1) * columns; };
        std::array<int, rows + 1> base{}, fill_gain{};
        for (int r = 1; r <= rows; ++r) {
            base[static_cast<std::size_t>(r)] = rough(shown_row(r), target_row(r));
            fill_gain[static_cast<std::size_t>(r)] =
                base[static_cast<std::size_t>(r)] - rough(blank_row.data(), target_row(r));
        }
        for (int k = -max_scroll; k <= max_scroll; ++k) {
            if (k == 0) continue;
            const int n = std::abs(k);
            std::array<int, rows + 1> moved{};  // gain of target row r taking shown row r + k
            for (int r = 1; r <= rows; ++r) {
                const int source = r + k;
                if (source >= 1 && source <= rows)
                    moved[static_cast<std::size_t>(r)] =
                        base[static_cast<std::size_t>(r)] - rough(shown_row(source), target_row(r));
            }
            std::vector<std::tuple<int, int, int>> scored;  // gain, top, bottom
            for (int top = 1; top <= rows; ++top) {
                for (int bottom = top + n; bottom <= rows; ++bottom) {
                    const bool region = top != 1 || bottom != rows;
                    if (region && !traits.scroll_region &&
                        !(bottom == rows && traits.insert_delete_lines))
                        continue;
                    // Less about what the scroll itself costs, so that a cheap form wins
                    // over a dear one that saves as much.
                    const bool whole = !region;
                    int gain = whole ? -(traits.scroll_by_count ? counted_cost(n) : 6 + n)
                               : bottom == rows && traits.insert_delete_lines
                                   ? -(5 + counted_cost(n))
                                   : -(7 + digits(top) + digits(bottom) + counted_cost(n));
                    for (int r = top; r <= bottom; ++r) {
                        const bool incoming = k > 0 ? r > bottom - n : r < top + n;
                        gain += incoming ? fill_gain[static_cast<std::size_t>(r)]
                                         : moved[static_cast<std::size_t>(r)];
                    }
                    if (gain > 0) scored.emplace_back(gain, top, bottom);
                }
            }
            std::sort(scored.begin(), scored.end(), std::greater<>());
            for (std::size_t i = 0; i < scored.size() && i < 4; ++i)
                out.push_back(
                    {Op{OpKind::Pen, fill_attribute},
                     Op{OpKind::Scroll, std::get<1>(scored[i]), std::get<2>(scored[i]), k}});
        }
        return out;
    }

    std::vector<Op> cheapest(const Frame& next, int& total) const {
        std::vector<std::vector<Op>> first_steps;
        if (terminal.known) first_steps.push_back({});
        for (int a : blank_attributes(next, 2))
            first_steps.push_back({Op{OpKind::Pen, a}, Op{OpKind::Clear}});
        if (terminal.known) {
            std::vector<std::vector<Op>> scrolls = scroll_candidates(next);
            first_steps.insert(first_steps.end(), scrolls.begin(), scrolls.end());
        }
        total = INT_MAX;
        std::vector<Op> best;
        for (const std::vector<Op>& steps : first_steps) {
            Terminal t = terminal;
            int cost = 0;
            for (const Op& op : steps) cost += apply(op, t, nullptr);
            if (cost >= total) continue;
            std::vector<Op> ops = steps;
            const int rest = paint(t, next, ops);
            if (rest == INT_MAX || cost + rest >= total) continue;
            total = cost + rest;
            best = std::move(ops);
        }
        return best;
    }
};

FloorModel::FloorModel(TerminalTraits traits)
    : traits_(std::move(traits)), impl_(std::make_unique<Impl>(traits_, *this)) {}

FloorModel::~FloorModel() = default;

std::string FloorModel::colour_parameters(int cga, bool background) const {
    const auto index = static_cast<std::size_t>(cga);
    switch (traits_.palette) {
        case Palette::Ansi8:
            return std::to_string((background ? 40 : 30) + cga_to_ansi[index & 7]);
        case Palette::Ansi16:
            if (background) return std::to_string(40 + cga_to_ansi[index & 7]);
            return std::to_string((cga >= 8 ? 90 : 30) + cga_to_ansi[index & 7]);
        case Palette::Indexed256:
            return (background ? "48;5;" : "38;5;") + std::to_string(traits_.indexed[index]);
        case Palette::Rgb: {
            const std::uint32_t rgb = cga_rgb[index];
            return (background ? "48;2;" : "38;2;") + std::to_string(rgb >> 16) + ';' +
                   std::to_string((rgb >> 8) & 0xFF) + ';' + std::to_string(rgb & 0xFF);
        }
    }
    return {};
}

std::string FloorModel::show(const Frame& next) {
    int total = 0;
    const std::vector<Op> ops = impl_->cheapest(next, total);
    std::string out;
    Terminal& t = impl_->terminal;
    for (const Op& op : ops) impl_->apply(op, t, &out);
    t.known = true;
    counted_ = static_cast<std::size_t>(total);
    return out;
}

}  // namespace qav::bench
