#include "core/terminal/frame_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/screen/cp437.h"
#include "core/screen/palette.h"
#include "core/terminal/control_sequences.h"
#include "core/toolchain/key_path.h"

namespace qav {

namespace {

// The entries of the 256-colour palette nearest the CGA colours: its colour cube and grey ramp
// are the same in every terminal that has them, unlike the sixteen ANSI colours, which each
// theme chooses (xterm's yellow 205,205,0 stands for brown).
constexpr std::array<int, 16> cga_palette256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                                240, 63, 83, 87, 203, 207, 227, 231};

constexpr std::string_view notice = "Please make this window at least 80 x 25.";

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

QAV_KEY_PATH void FrameWriter::set_attribute(std::uint8_t attribute, std::string& out) {
    if (attribute_ != attribute) change_attribute(attribute, out);
}

void FrameWriter::change_attribute(std::uint8_t attribute, std::string& out) {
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
    if (!params.empty()) sequence::graphic_rendition(out, params);
    attribute_ = attribute;
}

QAV_KEY_PATH bool FrameWriter::erases_to(std::uint8_t attribute) const {
    return abilities_.back_colour_erase ||
           (abilities_.colours == ColourDepth::Monochrome && !lighter_background(attribute));
}

// The ways of moving the cursor, each priced from the catalogue before any byte is built: a
// move happens for nearly every run of cells, and most candidates lose.
QAV_KEY_PATH FrameWriter::Move FrameWriter::cheapest_move(std::optional<Place> from, int row,
                                                          int column) const {
    if (from && from->row == row && from->column == column) return Move{Move::Way::None, 0, 0};
    Move best{Move::Way::Position, 0, prices_.cursor_position(row, column)};
    if (!from) return best;
    const auto [from_row, from_column] = *from;
    const int down = row - from_row;
    // Line feeds alone already cost as much as the address: no relative move can win.
    const int feeds = down * prices_.line_feed();
    if (down < 0 || feeds >= best.size) return best;
    auto consider = [&best, down, feeds](Move::Way way, int size) {
        if (size + feeds < best.size) best = Move{way, down, size + feeds};
    };
    // From column 81 (pending wrap) only a carriage return or a column address is a safe
    // relative move.
    consider(Move::Way::Return,
             prices_.carriage_return() + (column == 1 ? 0 : prices_.cursor_forward(column - 1)));
    consider(Move::Way::ToColumn, prices_.cursor_to_column(column));
    if (from_column <= screen_columns) {
        if (column > from_column)
            consider(Move::Way::Forward, prices_.cursor_forward(column - from_column));
        if (column == from_column && down > 0) consider(Move::Way::Down, 0);
        if (column < from_column) {
            consider(Move::Way::Back, prices_.cursor_back(from_column - column));
            consider(Move::Way::Backspace, (from_column - column) * prices_.backspace());
        }
    }
    return best;
}

QAV_KEY_PATH void FrameWriter::append_move(std::optional<Place> from, int row, int column,
                                           std::string& out) const {
    const Move move = cheapest_move(from, row, column);
    const auto feeds = [&out, &move] {
        for (int i = 0; i < move.down; ++i) out += sequence::line_feed;
    };
    switch (move.way) {
        case Move::Way::None:
            break;
        case Move::Way::Position:
            sequence::cursor_position(out, row, column);
            break;
        case Move::Way::Return:
            out += sequence::carriage_return;
            feeds();
            if (column > 1) sequence::cursor_forward(out, column - 1);
            break;
        case Move::Way::ToColumn:
            sequence::cursor_to_column(out, column);
            feeds();
            break;
        case Move::Way::Down:
            feeds();
            break;
        case Move::Way::Forward:
            feeds();
            sequence::cursor_forward(out, column - from->column);
            break;
        case Move::Way::Back:
            feeds();
            sequence::cursor_back(out, from->column - column);
            break;
        case Move::Way::Backspace:
            feeds();
            for (int i = from->column; i > column; --i) out += sequence::backspace;
            break;
    }
}

QAV_KEY_PATH void FrameWriter::move_to(int row, int column, std::string& out) {
    if (place_ && place_->row == row && place_->column == column) return;
    append_move(place_, row, column, out);
    place_ = Place{row, column};
}

void FrameWriter::hide_cursor(std::string& out) {
    if (cursor_visible_ != false) out += sequence::hide_cursor;
    cursor_visible_ = false;
}

QAV_KEY_PATH void FrameWriter::finish_cursor(const Frame& next, std::string& out) {
    const bool shown = next.cursor != CursorShape::Hidden;
    // A cursor that cannot be hidden waits where the console's cursor is, not wherever the
    // last cell was painted.
    if (shown || !abilities_.cursor_visibility)
        move_to(next.cursor_row, std::min(next.cursor_column, screen_columns), out);
    // Blinking underline for overwrite, blinking block for insert; sent only when it changes,
    // the terminal keeps it while the cursor is hidden.
    if (shown && abilities_.cursor_shape && cursor_shape_ != next.cursor) {
        if (next.cursor == CursorShape::Underline) {
            out += sequence::blinking_underline_cursor;
        } else {
            out += sequence::blinking_block_cursor;
        }
        cursor_shape_ = next.cursor;
        shape_sent_ = true;
    }
    if (!abilities_.cursor_visibility) return;
    if (!shown) {
        hide_cursor(out);
    } else if (cursor_visible_ != true) {
        out += sequence::show_cursor;
        cursor_visible_ = true;
    }
}

// The other ways each start from what the terminal showed before the diff, on a copy, and the
// one that sends the fewest bytes is kept. Out of line: its copies of the writer would make the
// stack of every frame, an echo's too, several pages deep.
void FrameWriter::search_fewer_bytes(const Frame& next, bool placed, const Undo& undo,
                                     std::string& best_body, std::size_t& best_size) {
    const auto could_win = [&best_size](int least) {
        return best_size > static_cast<std::size_t>(least);
    };
    FrameWriter before = *this;
    before.take_back(undo);
    std::optional<FrameWriter> better;
    const auto attempt = [&](const auto& prepare) {
        FrameWriter trial = before;
        std::string body;
        prepare(trial, body);
        trial.paint_cells(next, body);
        const std::size_t size = body.size() + trial.last_move_size(trial.place_, next, placed);
        if (size < best_size) {
            best_size = size;
            better = std::move(trial);
            best_body = std::move(body);
        }
    };
    const std::uint8_t fill = commonest_blank_attribute(next.cells);
    // A clear must be followed by every cell that is not blank in the fill: tried only when
    // those alone would cost less than the diff.
    if (could_win(prices_.erase_display()) && painted_after_clear(next.cells, fill) < best_size)
        attempt([fill](FrameWriter& w, std::string& body) { w.clear_screen(fill, body); });
    if (could_win(prices_.cheapest_scroll())) {
        for (const Scroll& s : before.scroll_candidates(next, fill))
            attempt(
                [&s, fill](FrameWriter& w, std::string& body) { w.scroll_rows(s, fill, body); });
    }
    if (better) *this = std::move(*better);
}

QAV_KEY_PATH std::string FrameWriter::render(const Frame& next, TerminalSize size, int bells,
                                             std::uint32_t changed_rows) {
    std::string out;
    if (paint_frame(next, size, bells, changed_rows, true, out)) finish_cursor(next, out);
    return out;
}

void FrameWriter::paint_notice(TerminalSize size, int bells, std::string& out) {
    if (!notice_shown_) {
        if (abilities_.cursor_visibility) out += sequence::hide_cursor;
        out += sequence::normal_rendition;
        out += sequence::cursor_home;
        out += sequence::erase_display;
        out += notice.substr(0, static_cast<std::size_t>(std::max(size.columns, 0)));
        notice_shown_ = true;
        painted_ = false;
        attribute_.reset();
        place_.reset();
        cursor_visible_ = false;
    }
    for (int i = 0; i < bells; ++i) out += sequence::bell;
}

QAV_KEY_PATH bool FrameWriter::paint_frame(const Frame& next, TerminalSize size, int bells,
                                           std::uint32_t changed_rows, bool search,
                                           std::string& out) {
    rendered_size_ = size;
    if (!keypad_set_) {
        out += abilities_.keypad_on;
        keypad_set_ = true;
    }
    if (!fits(size)) {
        paint_notice(size, bells, out);
        return false;
    }
    notice_shown_ = false;
    terminal_columns_ = size.columns;
    terminal_rows_ = size.rows;
    // The cursor's last move differs between the ways of getting there; its shape and showing
    // do not.
    const bool placed = next.cursor != CursorShape::Hidden || !abilities_.cursor_visibility;
    std::string best_body;
    if (!painted_) {
        // The first frame clears the whole terminal, however large.
        clear_screen(commonest_blank_attribute(next.cells), best_body);
        paint_cells(next, best_body);
    } else if (!paint_one_cell(next, changed_rows, placed, search, best_body)) {
        // The diff first, painted on this writer itself with the rows it changes noted, so
        // that a frame that ends with it copies nothing.
        // Only a search takes the diff back, so only a search needs its notes.
        Undo* undo = search ? &scratch_->undo : nullptr;
        if (undo != nullptr) undo->rows = 0;
        paint_cells(next, best_body, undo, changed_rows);
        std::size_t best_size = best_body.size() + last_move_size(place_, next, placed);
        // A clear costs at least its own sequence, a scroll at least the cheapest scroll: where
        // the diff costs no more, neither can win, and the frame is not looked at again. An
        // echo or an edit at the entry line ends here.
        if (search && best_size > static_cast<std::size_t>(least_search_price()))
            search_fewer_bytes(next, placed, *undo, best_body, best_size);
    }
    painted_ = true;
    // A large frame is drawn with the cursor hidden, so that it is not seen sweeping across the
    // screen; an echo, an edit or a paste at the entry line goes out with it where it is.
    constexpr std::size_t large_frame = 256;
    if (abilities_.cursor_visibility && cursor_visible_ == true &&
        (next.cursor == CursorShape::Hidden || best_body.size() > large_frame))
        hide_cursor(out);
    // A large body is swapped in rather than copied; a small one (an echo's) is appended, which
    // runs the append the rows were painted with, not the string swap's own code.
    if (out.empty() && best_body.size() > out.capacity()) {
        out.swap(best_body);
    } else {
        out += best_body;
    }
    for (int i = 0; i < bells; ++i) out += sequence::bell;
    return true;
}

std::string FrameWriter::release(const Frame& last) {
    std::string out;
    if (notice_shown_) {
        // The shell goes on below the notice, not glued to it.
        out += sequence::carriage_return;
        out += sequence::line_feed;
    } else {
        move_to(last.cursor_row, std::min(last.cursor_column, screen_columns), out);
    }
    out += reset();
    forget_terminal_state();
    shape_sent_ = false;
    return out;
}

// Painted on a copy that knows nothing of the terminal's state, so that each cell's move and
// attribute go in full, whatever the terminal was in the middle of.
bool FrameWriter::paint_plain(const Frame& last, TerminalSize size, std::string& out) const {
    FrameWriter writer = *this;
    writer.forget_terminal_state();
    if (!writer.paint_frame(last, size, 0, all_rows, false, out)) return false;
    if (abilities_.cursor_visibility) writer.hide_cursor(out);
    return true;
}

std::string FrameWriter::reset() const {
    std::string out;
    append_reset(out);
    return out;
}

void FrameWriter::append_reset(std::string& out) const {
    out += sequence::normal_rendition;
    if (abilities_.cursor_shape && shape_sent_) {
        if (abilities_.cursor_shape_reset.empty()) {
            out += sequence::default_cursor_shape;
        } else {
            out += abilities_.cursor_shape_reset;
        }
    }
    if (abilities_.cursor_visibility) out += sequence::show_cursor;
    // Off whether or not a frame switched it on: harmless where it was never on.
    out += abilities_.keypad_off;
}

void FrameWriter::forget_terminal_state() {
    attribute_.reset();
    place_.reset();
    cursor_visible_.reset();
    cursor_shape_.reset();
}

std::string FrameWriter::full_repaint(const Frame& frame, const ScreenAbilities& abilities) {
    FrameScratch unused;  // nothing here renders
    FrameWriter writer(abilities, unused);
    std::string out;
    for (int row = 1; row <= screen_rows; ++row) {
        sequence::cursor_position(out, row, 1);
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
