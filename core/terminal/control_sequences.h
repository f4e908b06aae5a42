#pragma once

// The catalogue of what the frame writer sends a terminal: each control sequence by name, its
// builder (the shortest form, with default parameters left out), and its price in bytes,
// measured from what the builder really builds. No other file spells a sequence out.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/screen/text_screen.h"
#include "core/terminal/terminal_abilities.h"

namespace qav::sequence {

// A sequence without parameters, fixed at compile time.
template <std::size_t Size>
struct Fixed {
    std::array<char, Size> bytes{};
    constexpr std::size_t size() const { return Size; }
    constexpr operator std::string_view() const { return {bytes.data(), Size}; }
};

// The parts of a fixed sequence run together.
template <std::size_t... Lengths>
constexpr auto join(const char (&... parts)[Lengths]) {
    Fixed<(... + (Lengths - 1))> out;
    std::size_t at = 0;
    ((std::copy_n(parts, Lengths - 1, out.bytes.begin() + static_cast<std::ptrdiff_t>(at)),
      at += Lengths - 1),
     ...);
    return out;
}

// Fixed sequences run together.
template <std::size_t... Sizes>
constexpr auto join(const Fixed<Sizes>&... parts) {
    Fixed<(... + Sizes)> out;
    std::size_t at = 0;
    ((std::copy_n(parts.bytes.begin(), Sizes, out.bytes.begin() + static_cast<std::ptrdiff_t>(at)),
      at += Sizes),
     ...);
    return out;
}

// The 7-bit control sequence introducer, ESC [, that every CSI sequence starts with.
inline constexpr char csi[] = "\x1b[";

inline constexpr auto carriage_return = join("\r");  // CR: to the row's first column
inline constexpr auto line_feed = join("\n");  // LF: a row down; at the region's foot it scrolls
inline constexpr auto backspace = join("\b");  // BS: a column left
inline constexpr auto bell = join("\a");
inline constexpr auto cancel = join("\x18");         // CAN: ends a sequence that was cut short
inline constexpr auto cursor_home = join(csi, "H");  // CUP to row 1, column 1
inline constexpr auto erase_to_line_end = join(csi, "K");            // EL
inline constexpr auto erase_display = join(csi, "2J");               // ED, the cursor stays put
inline constexpr auto whole_screen_region = join(csi, "r");          // DECSTBM back to every row
inline constexpr auto normal_rendition = join(csi, "0m");            // SGR 0
inline constexpr auto hide_cursor = join(csi, "?25l");               // DECTCEM
inline constexpr auto show_cursor = join(csi, "?25h");               // DECTCEM
inline constexpr auto default_cursor_shape = join(csi, "0 q");       // DECSCUSR 0 (see abilities)
inline constexpr auto blinking_block_cursor = join(csi, "1 q");      // DECSCUSR 1
inline constexpr auto blinking_underline_cursor = join(csi, "3 q");  // DECSCUSR 3

// A number in decimal, without building a string for it. Not copied into every caller: the
// moves and prices that use it are on the path of every key, where code size is time.
[[gnu::noinline]] inline void append_number(std::string& out, int n) {
    char digits[12];
    int length = 0;
    unsigned value = n < 0 ? 0u : static_cast<unsigned>(n);
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (length > 0) out += digits[--length];
}

// CSI n final, with the count left out where it is one, the sequence's default.
[[gnu::noinline]] inline void append_counted(std::string& out, int n, char final) {
    out += csi;
    if (n != 1) append_number(out, n);
    out += final;
}

// CUP: row 1 and column 1 are the defaults. Written into `out`, which holds at least
// cursor_position_limit bytes, and its length returned: the form a signal handler can build, as
// it allocates nothing.
inline constexpr std::size_t cursor_position_limit = 24;
inline std::size_t cursor_position(char* out, int row, int column) {
    std::size_t length = 0;
    const auto put = [out, &length](std::string_view part) {
        for (char c : part) out[length++] = c;
    };
    const auto number = [&put](int n) {
        char digits[12];
        std::size_t count = 0;
        unsigned value = n < 0 ? 0u : static_cast<unsigned>(n);
        do {
            digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        put({digits + sizeof digits - count, count});
    };
    if (row == 1 && column == 1) {
        put(cursor_home);
        return length;
    }
    put(csi);
    number(row);
    if (column != 1) {
        put(";");
        number(column);
    }
    put("H");
    return length;
}
inline void cursor_position(std::string& out, int row, int column) {
    char bytes[cursor_position_limit];
    out.append(bytes, cursor_position(bytes, row, column));
}

inline void cursor_forward(std::string& out, int n) {
    append_counted(out, n, 'C');
}  // CUF
inline void cursor_back(std::string& out, int n) {
    append_counted(out, n, 'D');
}  // CUB
inline void cursor_to_column(std::string& out, int n) {
    append_counted(out, n, 'G');
}  // CHA
inline void erase_characters(std::string& out, int n) {
    append_counted(out, n, 'X');
}  // ECH
inline void insert_lines(std::string& out, int n) {
    append_counted(out, n, 'L');
}  // IL
inline void delete_lines(std::string& out, int n) {
    append_counted(out, n, 'M');
}  // DL
inline void scroll_up(std::string& out, int n) {
    append_counted(out, n, 'S');
}  // SU

// DECSTBM: the rows top..bottom scroll, and the cursor goes home.
inline void scroll_region(std::string& out, int top, int bottom) {
    out += csi;
    append_number(out, top);
    out += ';';
    append_number(out, bottom);
    out += 'r';
}

// SGR with parameters already joined by ';'.
inline void graphic_rendition(std::string& out, std::string_view parameters) {
    out += csi;
    out += parameters;
    out += 'm';
}

}  // namespace qav::sequence

namespace qav {

// What each sequence costs on one terminal: the bytes its builder builds, or `absent` where the
// terminal lacks it. The parameterised ones are measured once for every parameter the screen can
// need; an object per set of abilities only says which of them the terminal has.
class SequencePrices {
  public:
    // Dearer than any frame, and small enough that a few of them still add up.
    static constexpr int absent = 1 << 20;

    explicit SequencePrices(const ScreenAbilities& abilities);

    int carriage_return() const { return static_cast<int>(sequence::carriage_return.size()); }
    int line_feed() const { return static_cast<int>(sequence::line_feed.size()); }
    int backspace() const { return static_cast<int>(sequence::backspace.size()); }
    int erase_to_line_end() const { return static_cast<int>(sequence::erase_to_line_end.size()); }
    int erase_display() const { return static_cast<int>(sequence::erase_display.size()); }
    int whole_screen_region() const {
        return scroll_region_ ? static_cast<int>(sequence::whole_screen_region.size()) : absent;
    }

    // Looked up for the rows, columns and counts of the screen, measured for any other.
    int cursor_position(int row, int column) const {
        if (!within(row, screen_rows) || !within(column, screen_columns))
            return measure(
                [row, column](std::string& s) { sequence::cursor_position(s, row, column); });
        return sizes().position[at(row)][at(column)];
    }
    int cursor_forward(int n) const {
        return counted(sizes().forward, n, sequence::cursor_forward);
    }
    int cursor_back(int n) const { return counted(sizes().back, n, sequence::cursor_back); }
    int cursor_to_column(int column) const {
        return move_to_column_ ? counted(sizes().to_column, column, sequence::cursor_to_column)
                               : absent;
    }
    int erase_characters(int n) const {
        return erase_characters_ ? counted(sizes().erase, n, sequence::erase_characters) : absent;
    }
    int insert_lines(int n) const {
        return insert_delete_lines_ ? counted(sizes().insert, n, sequence::insert_lines) : absent;
    }
    int delete_lines(int n) const {
        return insert_delete_lines_ ? counted(sizes().remove, n, sequence::delete_lines) : absent;
    }
    int scroll_up(int n) const {
        return scroll_up_ ? counted(sizes().scroll, n, sequence::scroll_up) : absent;
    }
    int scroll_region(int top, int bottom) const {
        if (!scroll_region_) return absent;
        if (!within(top, screen_rows) || !within(bottom, screen_rows))
            return measure(
                [top, bottom](std::string& s) { sequence::scroll_region(s, top, bottom); });
        return sizes().region[at(top)][at(bottom)];
    }
    // The least that any scroll of some rows can cost here: below it no scroll can win.
    int cheapest_scroll() const { return cheapest_scroll_; }

  private:
    // Indexed by the parameter itself, 1..N.
    template <std::size_t N>
    using Table = std::array<std::uint8_t, N + 1>;
    struct Sizes {
        std::array<Table<screen_columns>, screen_rows + 1> position;
        Table<screen_columns> forward, back, to_column, erase;
        Table<screen_rows> insert, remove, scroll;
        std::array<Table<screen_rows>, screen_rows + 1> region;
    };
    static const Sizes& sizes();

    static bool within(int n, int most) { return n >= 1 && n <= most; }
    static std::size_t at(int n) { return static_cast<std::size_t>(n); }
    // Out of line: the tables answer nearly every price.
    template <typename Build>
    [[gnu::noinline]] static int measure(const Build& build) {
        std::string bytes;
        build(bytes);
        return static_cast<int>(bytes.size());
    }
    template <std::size_t Size>
    static int counted(const std::array<std::uint8_t, Size>& table, int n,
                       void (*build)(std::string&, int)) {
        return within(n, static_cast<int>(Size) - 1)
                   ? table[at(n)]
                   : measure([n, build](std::string& s) { build(s, n); });
    }

    bool erase_characters_, scroll_region_, scroll_up_, insert_delete_lines_, move_to_column_;
    int cheapest_scroll_;
};

}  // namespace qav
