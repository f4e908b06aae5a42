#include "bench/floor_model.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <tuple>

#include "bench/floor_terminal.h"

namespace qav::bench {

using namespace floor;

namespace {

constexpr int max_scroll = 6;
constexpr int kept_states = 48;  // cursor and colour states carried from one row to the next

// The ops of one row, chained to those of the rows before.
struct Trace {
    std::shared_ptr<const Trace> before;
    std::vector<Op> ops;
};
using TracePtr = std::shared_ptr<const Trace>;

// One way of having finished the rows so far: the bytes spent, where the cursor and colour ended
// up, and the ops that led there. A null trace means nothing has been emitted yet.
struct Entry {
    int cost = 0;
    Place place;
    int pen = unknown;
    TracePtr trace;
};

}  // namespace

struct FloorModel::Impl {
    Sequences seq;
    // What the real terminal is taken to show. The search works on copies; only the replay in
    // show() changes this one.
    Terminal terminal;

    explicit Impl(const TerminalTraits& traits) : seq(traits) {}

    // ---- one row ----

    struct Node {
        // INT_MAX marks a node no path has reached; expand() skips it, so nothing is ever added to
        // that value.
        int cost = INT_MAX;
        // The predecessor on the cheapest path found, which trace_of() walks back; it stays -1 for
        // sources.
        int from = -1;
        Place place;
        int pen = unknown;
        int frontier = 0;  // every changed cell up to this column is right
        // Tells apart nodes on either side of the erase to the row's end, since the cells right of
        // it have different contents before and after.
        bool after_erase = false;
        enum class Kind { Source, Write, EraseChars, EraseLine } kind = Kind::Source;
        int column = 0;  // Write: the cell; EraseChars: the first; EraseLine: the start
        int count = 0;   // EraseChars
    };

    // The ways to paint one row, for one choice of where the row is erased to its end (from
    // column `erase_from`, or nowhere when that is 0): a graph whose nodes are the states the
    // row can be in and whose edges are the sequences between them, each priced. Every edge
    // runs rightwards, so one walk in the order of the columns finds each node's cheapest way.
    struct RowGraph {
        const Impl& impl;
        const int r;
        const Cell* const target;
        const std::vector<Entry>& in;
        const int erase_from;
        const int erase_attribute;
        const bool erases = erase_from > 0;

        RowGraph(const Impl& impl_, int r_, const Cell* target_, const std::vector<Entry>& in_,
                 int erase_from_, int erase_attribute_)
            : impl(impl_),
              r(r_),
              target(target_),
              in(in_),
              erase_from(erase_from_),
              erase_attribute(erase_attribute_) {}

        // bad[c]: cell c does not show its target yet; next_bad[c]: the first such from c on.
        std::array<bool, columns + 2> bad{};
        std::array<int, columns + 2> next_bad{};
        std::vector<Node> nodes;
        int sources = 0;
        int writes = 0;  // the Write node of column c is at writes + c - 1
        int erase_chars_first = 0, erase_chars_end = 0;
        int erase_line = -1;

        // What the row shows once the erase (if any) has been done, against its target.
        void mark_bad_cells(const Shown* shown) {
            for (int c = 1; c <= columns; ++c) {
                Shown now = shown[c - 1];
                if (erases && c >= erase_from)
                    now = Shown{' ',
                                impl.seq.traits().back_colour_erase ? erase_attribute : defaults};
                bad[static_cast<std::size_t>(c)] = !matches(now, target[c - 1]);
            }
            next_bad[columns + 1] = columns + 1;
            for (int c = columns; c >= 1; --c)
                next_bad[static_cast<std::size_t>(c)] =
                    bad[static_cast<std::size_t>(c)] ? c
                                                     : next_bad[static_cast<std::size_t>(c + 1)];
        }

        // Where the rows before left the terminal: the states carried in.
        void add_sources() {
            for (const Entry& e : in) {
                Node n;
                n.cost = e.cost;
                n.place = e.place;
                n.pen = e.pen;
                nodes.push_back(n);
            }
            sources = static_cast<int>(nodes.size());
        }

        // Each cell written with its glyph.
        void add_writes() {
            writes = static_cast<int>(nodes.size());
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
        }

        // Runs of target blanks whose changed part can be erased in one go.
        void add_erase_runs() {
            erase_chars_first = static_cast<int>(nodes.size());
            erase_chars_end = erase_chars_first;
            if (!impl.seq.traits().erase_characters || !impl.seq.traits().back_colour_erase) return;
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
            erase_chars_end = static_cast<int>(nodes.size());
        }

        // The erase to the row's end, when this variant has one.
        void add_erase_line() {
            if (!erases) return;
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

        void relax(int to, int from, int cost) {
            Node& node = nodes[static_cast<std::size_t>(to)];
            if (cost < node.cost) {
                node.cost = cost;
                node.from = from;
            }
        }

        // The edges out of node `u`: to the erase when it is due, else to every cell that may be
        // written next and every erase run that starts at the first cell still wrong; a node
        // with the whole row right is a way out of the row.
        void expand(int u, std::vector<Entry>& out) {
            const Node& node = nodes[static_cast<std::size_t>(u)];
            if (node.cost == INT_MAX) return;
            const Sequences& seq = impl.seq;
            const int h = node.frontier;
            const bool before_erase = erases && !node.after_erase;
            int limit = next_bad[static_cast<std::size_t>(h + 1)];
            int last_write = limit;
            if (before_erase) {
                if (limit >= erase_from) {
                    relax(erase_line, u,
                          node.cost + seq.move_cost(node.place, r, erase_from) +
                              seq.pen_cost(node.pen, erase_attribute) + 3);
                    limit = columns + 1;  // nothing before the erase must be written
                }
                last_write = std::min(limit, erase_from - 1);
            } else if (limit > columns) {
                out.push_back(
                    Entry{node.cost, node.place, node.pen, impl.trace_of(nodes, u, r, target, in)});
                return;
            }
            for (int j = h + 1; j <= std::min(last_write, columns); ++j) {
                const Cell& cell = target[j - 1];
                const bool wraps = node.place.phantom && node.place.row == r - 1 && j == 1;
                const int mv = wraps ? 0 : seq.move_cost(node.place, r, j);
                relax(writes + j - 1, u,
                      node.cost + mv + seq.pen_cost(node.pen, cell.attribute) +
                          Sequences::glyph_cost(cell.character));
            }
            for (int x = erase_chars_first; x < erase_chars_end; ++x) {
                const Node& run = nodes[static_cast<std::size_t>(x)];
                if (run.column != limit || run.after_erase != (erases && node.after_erase))
                    continue;
                relax(x, u,
                      node.cost + seq.move_cost(node.place, r, run.column) +
                          seq.pen_cost(node.pen, run.pen) + Sequences::counted_cost(run.count));
            }
        }

        // Every node after all that lead to it: the sources, then column by column the nodes
        // whose frontier it is.
        void walk(std::vector<Entry>& out) {
            for (int u = 0; u < sources; ++u) expand(u, out);
            if (erases && erase_from == 1) expand(erase_line, out);
            for (int f = 1; f <= columns; ++f) {
                expand(writes + f - 1, out);
                for (int x = erase_chars_first; x < erase_chars_end; ++x)
                    if (nodes[static_cast<std::size_t>(x)].frontier == f) expand(x, out);
                if (erases && f == erase_from - 1) expand(erase_line, out);
            }
        }
    };

    void paint_row_variant(int r, const Shown* shown, const Cell* target,
                           const std::vector<Entry>& in, int erase_from, int erase_attribute,
                           std::vector<Entry>& out) const {
        RowGraph row(*this, r, target, in, erase_from, erase_attribute);
        row.mark_bad_cells(shown);
        row.add_sources();
        row.add_writes();
        row.add_erase_runs();
        row.add_erase_line();
        row.walk(out);
    }

    // Walks from the finishing node back to its source and turns the path into ops. The history of
    // earlier rows is shared through `before`, not copied, so many states can hang on one past.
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
                    // The same test as in expand(): there the wrap was charged nothing, and a Move
                    // here would send bytes that were not counted. In the other cases a Move to
                    // where the cursor already is costs nothing.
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
        // After the loop u is a source, and so also an index into `in`.
        trace->before = in[static_cast<std::size_t>(u)].trace;
        return trace;
    }

    // Tries the row with no erase to its end and with one erase for each fitting run of blanks,
    // then pools and prunes the resulting states.
    std::vector<Entry> paint_row(int r, const Shown* shown, const Cell* target,
                                 const std::vector<Entry>& in) const {
        bool changed = false;
        for (int c = 0; c < columns; ++c)
            if (!matches(shown[c], target[c])) changed = true;
        // An unchanged row passes the states through untouched, with the cursor still in the row
        // it was in.
        if (!changed) return in;
        // Erasing to the row's end can start at any run of blanks (with back-colour erase).
        std::vector<std::pair<int, int>> variants = {{0, 0}};
        // Without back-colour erase no such variant is tried, so the erased cells can be counted
        // on to take the run's attribute.
        if (seq.traits().back_colour_erase) {
            int c = 1;
            while (c <= columns) {
                const Cell& cell = target[c - 1];
                int end = c;
                while (end <= columns && target[end - 1] == cell && cell.character == ' ') ++end;
                // Runs of one or two blanks are skipped unless they reach the row's end; at that
                // point `end` is columns + 1.
                if (end > c && (end - c >= 3 || end > columns))
                    variants.push_back({c, cell.attribute});
                // For a cell that is not blank, `end` equals c, and the + 1 keeps the loop moving.
                c = std::max(end, c + 1);
            }
        }
        std::vector<Entry> out;
        for (const auto& [from, attribute] : variants)
            paint_row_variant(r, shown, target, in, from, attribute, out);
        return prune(std::move(out));
    }

    // Keeps the cheapest Entry for each pair of cursor place and pen, in order of cost, up to
    // kept_states of them.
    std::vector<Entry> prune(std::vector<Entry> states) const {
        std::sort(states.begin(), states.end(),
                  [](const Entry& a, const Entry& b) { return a.cost < b.cost; });
        std::vector<Entry> kept;
        for (const Entry& e : states) {
            // From the cheapest state, one full pen change and one cursor address give any other
            // place and colour, and cost at most state_bound(). A state dearer than that cannot
            // win later, and neither can those sorted after it.
            if (!kept.empty() && e.cost > kept.front().cost + seq.state_bound()) break;
            // The states are sorted, so the one already kept for this place and pen costs no more.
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
            // Only the place, pen and cursor look matter to the closing ops; the cells of this
            // copy are not those of the painted screen.
            Terminal t = start;
            t.place = e.place;
            t.pen = e.pen;
            std::vector<Op> tail = cursor_ops(next);
            int cost = e.cost;
            // The cursor's cost depends on where each state ended, so the cheapest painting need
            // not be the cheapest frame.
            for (const Op& op : tail) cost += seq.apply(op, t, nullptr);
            if (cost < best) {
                best = cost;
                chosen = &e;
                finish = std::move(tail);
            }
        }
        // The traces link from the last row to the first, so they are collected and then appended
        // in reverse.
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
        // The frame's cursor column may lie past the last one; it is clamped to a column that can
        // be addressed.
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
        // A screen without any blank still needs one colour for a clear or a scroll to use.
        if (out.empty()) out.push_back(startup_attribute);
        return out;
    }

    // A rough price of turning shown row `from` into target row `to`: the bytes of the cells
    // that differ. Only used to pick the scrolls worth a full search.
    static int rough(const Shown* from, const Cell* to) {
        int cost = 0;
        for (int c = 0; c < columns; ++c)
            if (!matches(from[c], to[c])) cost += Sequences::glyph_cost(to[c].character);
        return cost;
    }

    // Proposes scrolls by estimated saving: for each shift, the best four regions whose gain is
    // above zero. Each proposal sets the pen first, because incoming rows take its colour under
    // back-colour erase.
    std::vector<std::vector<Op>> scroll_candidates(const Frame& next) const {
        std::vector<std::vector<Op>> out;
        const int fill_attribute = blank_attributes(next, 1).front();
        const Shown blank{' ', seq.traits().back_colour_erase ? fill_attribute : defaults};
        std::array<Shown, columns> blank_row;
        blank_row.fill(blank);
        auto shown_row = [this](int r) { return terminal.cells.data() + (r - 1) * columns; };
        auto target_row = [&next](int r) { return next.cells.data() + (r - 1) * columns; };
        // Indexed by row from 1: the rough cost of the row as it stands, and what would be saved
        // if it were blank instead. Either saving can be negative.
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
                // The region has at least n + 1 rows, so at least one shown row survives the move.
                for (int bottom = top + n; bottom <= rows; ++bottom) {
                    const bool region = top != 1 || bottom != rows;
                    if (region && !seq.traits().scroll_region &&
                        !(bottom == rows && seq.traits().insert_delete_lines))
                        continue;
                    // Less about what the scroll itself costs, so that a cheap form wins
                    // over a dear one that saves as much.
                    const bool whole = !region;
                    // Example for a set region: rows 3 to 9 by 2 costs 7 + 1 + 1 + 4 = 13 bytes,
                    // which is setting the region, scrolling and resetting it.
                    int gain =
                        whole ? -(seq.traits().scroll_by_count ? Sequences::counted_cost(n) : 6 + n)
                        : bottom == rows && seq.traits().insert_delete_lines
                            ? -(5 + Sequences::counted_cost(n))
                            : -(7 + Sequences::digits(top) + Sequences::digits(bottom) +
                                Sequences::counted_cost(n));
                    for (int r = top; r <= bottom; ++r) {
                        // Rows that come in blank: for rows 5 to 10 and k = 2 these are 9 and 10;
                        // for k = -2 they are 5 and 6.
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

    // Runs the full search behind each opening and returns the ops of the cheapest, with their
    // byte count in `total`. Ties keep the earlier opening, so a plain diff is preferred when it
    // is available.
    std::vector<Op> cheapest(const Frame& next, int& total) const {
        std::vector<std::vector<Op>> first_steps;
        // A diff or a scroll builds on what is shown, so an unknown screen leaves the clears as
        // the only openings.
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
            for (const Op& op : steps) cost += seq.apply(op, t, nullptr);
            // The opening alone already costs as much as the best whole frame, so the painting
            // need not be searched.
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

// traits_ is declared before impl_, so it is already filled when Impl reads it; swapping the
// members would break this.
FloorModel::FloorModel(TerminalTraits traits)
    : traits_(std::move(traits)), impl_(std::make_unique<Impl>(traits_)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
FloorModel::~FloorModel() = default;

std::string FloorModel::show(const Frame& next) {
    int total = 0;
    const std::vector<Op> ops = impl_->cheapest(next, total);
    std::string out;
    Terminal& t = impl_->terminal;
    // The same apply() that priced the ops now writes them, and carries the stored terminal
    // forward to the new screen.
    for (const Op& op : ops) impl_->seq.apply(op, t, &out);
    t.known = true;
    counted_ = static_cast<std::size_t>(total);
    return out;
}

}  // namespace qav::bench
