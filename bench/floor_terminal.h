#pragma once

// The floor model's terminal: what it shows, and each thing it can be sent, with its bytes
// and its effect, priced without building the bytes.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/floor_model.h"

namespace qav::bench::floor {

inline constexpr int rows = screen_rows;
inline constexpr int columns = screen_columns;
inline constexpr int unknown = -1;   // a pen or cursor shape the terminal may have in any state
inline constexpr int defaults = -2;  // erased in the terminal's own colours (no back-colour erase)

struct Shown {
    std::uint8_t character = ' ';
    int attribute = defaults;
};
using ShownGrid = std::array<Shown, rows * columns>;

inline bool matches(const Shown& s, const Cell& c) {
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

struct Path {
    std::array<Step, 3> steps{};
    int count = 0;
    int cost = 0;
};

// The sequences a terminal of these traits is sent, each priced and applied to what it shows.
class Sequences {
  public:
    explicit Sequences(const TerminalTraits& traits);

    const TerminalTraits& traits() const { return traits_; }
    // The cheapest way from `from` to row, column (the cursor moves only; cells unchanged).
    Path move(const Place& from, int row, int column) const;
    int move_cost(const Place& from, int row, int column) const {
        return move(from, row, column).cost;
    }
    // SGR from pen `from` to attribute `to`: the changed parts, or a reset and all of them.
    int pen(int from, int to, std::string* out) const;
    int pen_cost(int from, int to) const { return pen(from, to, nullptr); }
    static int glyph_cost(std::uint8_t character);
    // CSI n X with the count left out when it is one.
    static int counted_cost(int n);
    static int digits(int n);
    // Does `op` to `t`, appends its bytes to `out` when there is one, and returns how many.
    int apply(const Op& op, Terminal& t, std::string* out) const;
    // The most that one carried cursor and colour state can save over another: a move across
    // the screen and the longest colour change.
    int state_bound() const { return state_bound_; }
    // The SGR parameters of a CGA colour.
    std::string colour_parameters(int cga, bool background) const;

  private:
    void consider(Path& best, std::initializer_list<Step> steps) const;
    void pen_parameters(int from, int to, std::vector<std::string>& params) const;
    static int parameters_cost(const std::vector<std::string>& params);
    int scroll(int top, int bottom, int k, Terminal& t, std::string* out) const;

    TerminalTraits traits_;
    int state_bound_ = 0;
};

}  // namespace qav::bench::floor
