/*
 * Runs a program's output through libvterm and reads cells, colours and cursor back with rows and
 * columns counted from 1. Bytes enter by feed, which cuts them into plain runs and escape
 * sequences; finish_escape and finish_csi note finished sequences in received_, follow the margins
 * and keypad modes, and hand the sequence on. With back_colour_erase off, sequences that can blank
 * cells are wrapped in a switch to the default background. The parser state lives between calls,
 * so a sequence may be split over several feeds.
 */
#include "tests/support/terminal_emulator.h"

#include <vterm.h>

#include <cstdlib>
#include <vector>

#include "core/screen/cp437.h"
#include "core/screen/palette.h"
#include "core/terminal/frame_writer.h"

namespace qav::testing {

namespace {

// ANSI colour index to CGA colour number: the same table maps back.
constexpr const auto& ansi_to_cga = cga_to_ansi;
// How far a palette entry may lie from a CGA colour in each channel and still stand for it:
// the 256-colour cube's nearest steps are up to 10 away.
constexpr int near_enough = 12;

// Colours no CGA colour comes near.
constexpr std::uint8_t default_fg[3] = {0xC5, 0xC8, 0xC6};
constexpr std::uint8_t default_bg[3] = {0x1D, 0x1F, 0x21};

// `user` is the emulator that the constructor registered. Returning 1 accepts the property, also
// one that is not stored here; on 0 libvterm would refuse the change.
int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->set_cursor_visible(value->boolean != 0);
    if (prop == VTERM_PROP_CURSORSHAPE) self->set_cursor_shape(value->number);
    if (prop == VTERM_PROP_CURSORBLINK) self->set_cursor_blinks(value->boolean != 0);
    return 1;
}

int bell(void* user) {
    static_cast<TerminalEmulator*>(user)->ring();
    return 1;
}

// libvterm keeps a pointer to this table, not a copy, so it has to outlive every emulator.
// Callbacks left null are skipped.
const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = settermprop;
    c.bell = bell;
    return c;
}();

// Each byte after the first carries six bits. U+2592 takes the three-byte branch and becomes E2 96
// 92.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// All three channels must be within near_enough. The CGA levels are 85 apart, so no colour can
// match two entries and the search order does not matter. For (175, 95, 0) the distances to brown
// (170, 85, 0) are 5, 10 and 0.
int cga_near(std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i) {
        bool near = true;
        for (int shift : {16, 8, 0}) {
            const int want = static_cast<int>((cga_rgb[i] >> shift) & 0xFF);
            const int got = static_cast<int>((rgb >> shift) & 0xFF);
            near = near && std::abs(want - got) <= near_enough;
        }
        if (near) return i;
    }
    return -1;
}

std::uint32_t packed(const VTermColor& c) {
    return (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
}

// Entries 16 to 255 of the 256-colour palette as xterm, st, alacritty, VTE and tmux have
// them; this libvterm's own cube has other steps.
std::uint32_t palette_entry(int index) {
    // The grey ramp: 232 gives 8 and 255 gives 8 + 10 * 23 = 238 in each channel.
    if (index >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return (grey << 16) | (grey << 8) | grey;
    }
    static constexpr std::uint32_t steps[6] = {0, 95, 135, 175, 215, 255};
    // Blue counts fastest, then green, then red. Index 130 gives 114: 114 / 36 = 3 is red 175, 19
    // % 6 = 1 is green 95, and 114 % 6 = 0 is blue 0. An index below 16 would turn negative, which
    // is why rgb_of sends only 16 and up.
    const int cube = index - 16;
    return (steps[cube / 36] << 16) | (steps[cube / 6 % 6] << 8) | steps[cube % 6];
}

// A colour as RGB, with the palette entries past the sixteen ANSI colours as above.
std::uint32_t rgb_of(VTermScreen* screen, const VTermColor& colour) {
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx >= 16)
        return palette_entry(colour.indexed.idx);
    // The conversion overwrites its argument, so it gets a copy.
    VTermColor rgb = colour;
    vterm_screen_convert_color_to_rgb(screen, &rgb);
    return packed(rgb);
}

VTermScreenCell cell_at(VTermScreen* screen, int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

// Splits "38;5;130" into its numbers; an empty field counts as 0.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';' || c == ':') {
            out.push_back(value);
            value = 0;
            any = false;
        }
    }
    // The last field has no separator behind it. "1;" gives 1 and 0, while an empty string gives
    // no numbers, which is how finish_csi recognises a bare ESC [ m.
    if (any || !out.empty()) out.push_back(value);
    return out;
}

}  // namespace

TerminalEmulator::TerminalEmulator(Options options)
    : options_(options), bottom_margin_(options.rows) {
    vt_ = vterm_new(options.rows, options.columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    // libvterm keeps `this`, so the object must stay at its address while vt_ lives. The callbacks
    // are set before the reset, which reports the initial cursor properties through them.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    VTermColor fg{}, bg{};
    vterm_color_rgb(&fg, default_fg[0], default_fg[1], default_fg[2]);
    vterm_color_rgb(&bg, default_bg[0], default_bg[1], default_bg[2]);
    vterm_state_set_default_colors(state_, &fg, &bg);
    // A hard reset, done last so that the cleared cells take the default colours set above.
    vterm_screen_reset(screen_, 1);
}

TerminalEmulator::~TerminalEmulator() {
    // screen_ and state_ belong to vt_ and go with it.
    vterm_free(vt_);
}

void TerminalEmulator::pass(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

// The cursor comes from libvterm, so text received earlier must have been passed on before this is
// asked.
bool TerminalEmulator::at_bottom_margin() const {
    return cursor_row() == bottom_margin_;
}

bool TerminalEmulator::at_top_margin() const {
    return cursor_row() == top_margin_;
}

// Reads the pen's background, switches to the default, passes the sequence and sets the old
// background again, so the text that follows keeps its colour. The added SGR codes go through pass
// rather than feed and therefore never appear in received_.
void TerminalEmulator::erase_in_default_colours(std::string_view sequence) {
    VTermValue background{};
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &background);
    pass("\x1b[49m");
    pass(sequence);
    const VTermColor& c = background.color;
    std::string restore = "\x1b[49m";
    // Tested first because a default colour carries an RGB value too; the last branch would turn
    // it into a fixed colour.
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    } else if (VTERM_COLOR_IS_INDEXED(&c)) {
        restore = "\x1b[48;5;" + std::to_string(c.indexed.idx) + "m";
    } else {
        restore = "\x1b[48;2;" + std::to_string(c.rgb.red) + ';' + std::to_string(c.rgb.green) +
                  ';' + std::to_string(c.rgb.blue) + 'm';
    }
    pass(restore);
}

void TerminalEmulator::feed(std::string_view bytes) {
    // The first plain byte not yet passed on. The ground case leaves it behind with `continue`;
    // the other cases reach the end of the loop body, which moves it past the current byte, as
    // that byte went to sequence_.
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        switch (parse_) {
            case Parse::ground:
                if (byte == 0x1B) {
                    pass(bytes.substr(plain_from, i - plain_from));
                    plain_from = i + 1;
                    sequence_.assign(1, '\x1b');
                    parse_ = Parse::escape;
                } else if (byte >= 0x0A && byte <= 0x0C && !options_.back_colour_erase) {
                    // Pending text goes first, or the margin test would see an old cursor row. A
                    // line feed on the bottom margin scrolls in a blank row; one above it only
                    // moves the cursor.
                    pass(bytes.substr(plain_from, i - plain_from));
                    plain_from = i + 1;
                    if (at_bottom_margin()) {
                        erase_in_default_colours(bytes.substr(i, 1));
                    } else {
                        pass(bytes.substr(i, 1));
                    }
                }
                continue;
            case Parse::escape:
                sequence_ += static_cast<char>(byte);
                if (byte == '[') {
                    parse_ = Parse::csi;
                } else if (byte == 0x18 || byte == 0x1A) {
                    // CAN and SUB cancel a sequence. It is passed on so that libvterm drops it as
                    // well, but it is not noted in received_.
                    pass(sequence_);
                    parse_ = Parse::ground;
                } else if (byte >= 0x30) {
                    // Intermediate bytes such as ( lie below 0x30 and keep the sequence open: ESC
                    // ( B ends at the B and is noted as "ESC (B".
                    finish_escape();
                    parse_ = Parse::ground;
                }
                break;
            case Parse::csi:
                if (byte == 0x1B) {
                    // An ESC inside a CSI sequence abandons it and starts a new one; the
                    // unfinished part is not noted.
                    pass(sequence_);
                    sequence_.assign(1, '\x1b');
                    parse_ = Parse::escape;
                    break;
                }
                sequence_ += static_cast<char>(byte);
                if (byte == 0x18 || byte == 0x1A) {
                    pass(sequence_);
                    parse_ = Parse::ground;
                } else if (byte >= 0x40 && byte <= 0x7E) {
                    finish_csi();
                    parse_ = Parse::ground;
                }
                break;
        }
        plain_from = i + 1;
    }
    // In the middle of a sequence nothing is left to pass: the text before it went out at its ESC,
    // and the rest waits in sequence_ for the next call.
    if (parse_ == Parse::ground) pass(bytes.substr(plain_from));
}

void TerminalEmulator::finish_escape() {
    const char final_byte = sequence_.back();
    received_.insert(std::string("ESC ") + sequence_.substr(1));
    if (final_byte == '=') keypad_application_ = true, keypad_touched_ = true;
    if (final_byte == '>') keypad_application_ = false, keypad_touched_ = true;
    // ESC D and ESC E move down and ESC M moves up, so each scrolls only at the margin on its
    // side. The size test keeps out longer sequences that end in the same letter.
    const bool scrolls = sequence_.size() == 2 && ((final_byte == 'D' || final_byte == 'E')
                                                       ? at_bottom_margin()
                                                       : final_byte == 'M' && at_top_margin());
    if (scrolls && !options_.back_colour_erase) {
        erase_in_default_colours(sequence_);
    } else {
        pass(sequence_);
    }
}

void TerminalEmulator::finish_csi() {
    const std::string_view body = std::string_view(sequence_).substr(2);
    const char final_byte = body.back();
    std::string leader, params, intermediates;
    for (char c : body.substr(0, body.size() - 1)) {
        if (c >= 0x3C && c <= 0x3F) {
            leader += c;
        } else if (c >= 0x30 && c <= 0x3B) {
            params += c;
        } else {
            intermediates += c;
        }
    }
    // Parameters enter the noted form only after a leader. ESC [ ? 25 h becomes "CSI ? 25 h",
    // while ESC [ 5 ; 3 H is just "CSI H".
    std::string form = "CSI ";
    if (!leader.empty()) form += leader + ' ' + params + ' ';
    for (char c : intermediates) form += c == ' ' ? std::string("SP ") : std::string(1, c) + ' ';
    form += final_byte;
    received_.insert(form);
    if (final_byte == 'm' && leader.empty() && intermediates.empty()) {
        // Each SGR code once: 38 and 48 with the form of colour that follows them.
        const std::vector<int> codes = numbers(params);
        if (codes.empty()) received_.insert("SGR 0");
        for (std::size_t i = 0; i < codes.size(); ++i) {
            received_.insert("SGR " + std::to_string(codes[i]));
            if ((codes[i] == 38 || codes[i] == 48) && i + 1 < codes.size()) {
                received_.insert("SGR " + std::to_string(codes[i]) + ';' +
                                 std::to_string(codes[i + 1]));
                // Steps over the colour's own numbers, so they are not noted as SGR codes: in
                // 38;5;130 the 5 and the 130, in 38;2;r;g;b the four after 38.
                i += codes[i + 1] == 5 ? 2 : 4;
            }
        }
    }
    if (leader == "?" && params == "1" && (final_byte == 'h' || final_byte == 'l')) {
        cursor_keys_application_ = final_byte == 'h';
        keypad_touched_ = true;
    }
    if (final_byte == 'r' && leader.empty() && intermediates.empty()) {
        const std::vector<int> margins = numbers(params);
        // A missing or zero margin means the screen's edge: ESC [ r gives 1 and options_.rows, ESC
        // [ 5 r gives 5 and options_.rows.
        top_margin_ = !margins.empty() && margins[0] > 0 ? margins[0] : 1;
        bottom_margin_ = margins.size() > 1 && margins[1] > 0 ? margins[1] : options_.rows;
    }
    // Final bytes that can leave blank cells: erasing (J, K, X), scrolling (S, T), and inserting
    // or deleting lines (L, M) or characters (@, P).
    static constexpr std::string_view erasing = "JKXSTLM@P";
    if (!options_.back_colour_erase && leader.empty() && intermediates.empty() &&
        erasing.find(final_byte) != std::string_view::npos) {
        erase_in_default_colours(sequence_);
    } else {
        pass(sequence_);
    }
}

void TerminalEmulator::resize(int rows, int columns) {
    // row and screen_text loop over these sizes, so they have to change together with libvterm's.
    options_.rows = rows;
    options_.columns = columns;
    top_margin_ = 1;
    bottom_margin_ = rows;
    vterm_set_size(vt_, rows, columns);
}

std::string TerminalEmulator::row(int row_number) const {
    std::string text;
    for (int column = 1; column <= options_.columns; ++column) {
        const VTermScreenCell cell = cell_at(screen_, row_number, column);
        if (cell.chars[0] == 0) {
            text += ' ';
        } else {
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
                append_utf8(text, cell.chars[i]);
        }
    }
    // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string TerminalEmulator::screen_text() const {
    std::string text;
    for (int r = 1; r <= options_.rows; ++r) text += row(r) + '\n';
    return text;
}

char32_t TerminalEmulator::character(int row, int column) const {
    const VTermScreenCell cell = cell_at(screen_, row, column);
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
}

int TerminalEmulator::foreground(int row, int column) const {
    const VTermScreenCell cell = cell_at(screen_, row, column);
    const VTermColor& c = cell.fg;
    if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
    // Bold brightens the first eight colours: ANSI red, index 1, is CGA 4, and 12 when bold. Index
    // 9 below gives the same 12 without bold.
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 8)
        return ansi_to_cga[c.indexed.idx] + (cell.attrs.bold != 0 ? 8 : 0);
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return 8 + ansi_to_cga[c.indexed.idx - 8];
    return cga_near(rgb_of(screen_, c));
}

int TerminalEmulator::background(int row, int column) const {
    const VTermScreenCell cell = cell_at(screen_, row, column);
    const VTermColor& c = cell.bg;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    // Bold plays no part here, as it brightens only the foreground.
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 8) return ansi_to_cga[c.indexed.idx];
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return 8 + ansi_to_cga[c.indexed.idx - 8];
    return cga_near(rgb_of(screen_, c));
}

std::uint32_t TerminalEmulator::foreground_rgb(int row, int column) const {
    return rgb_of(screen_, cell_at(screen_, row, column).fg);
}

bool TerminalEmulator::blink(int row, int column) const {
    return cell_at(screen_, row, column).attrs.blink != 0;
}

bool TerminalEmulator::bold(int row, int column) const {
    return cell_at(screen_, row, column).attrs.bold != 0;
}

bool TerminalEmulator::reverse(int row, int column) const {
    return cell_at(screen_, row, column).attrs.reverse != 0;
}

std::string TerminalEmulator::difference(const Frame& frame) const {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& want =
                frame.cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
            // The attribute holds the foreground in its low four bits, the background in the next
            // three and blink in the top one: 0x9E is 14 on 1, blinking.
            const bool same = character(row, column) == cp437_to_unicode(want.character) &&
                              foreground(row, column) == (want.attribute & 0x0F) &&
                              background(row, column) == ((want.attribute >> 4) & 0x07) &&
                              blink(row, column) == ((want.attribute & 0x80) != 0);
            if (!same) {
                return "row " + std::to_string(row) + " column " + std::to_string(column) +
                       ": fg " + std::to_string(foreground(row, column)) + " bg " +
                       std::to_string(background(row, column));
            }
        }
    }
    return "";
}

int TerminalEmulator::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    // The tracked margins count from 1 as well, so the margin tests can compare them directly.
    return pos.row + 1;
}

int TerminalEmulator::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos.col + 1;
}

}  // namespace qav::testing
