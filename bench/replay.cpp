/*
 * Runs terminal output through libvterm and compares the resulting screen with a wanted Frame. The
 * constructor registers callbacks through which the emulator reports cursor visibility and shape
 * back to the object; feed puts bytes in, and difference reads cells out, turning their colours
 * into CGA numbers with cga first. Emulator state carries over between feeds, so difference judges
 * the sum of what was fed since construction.
 */
#include "bench/replay.h"

#include <vterm.h>

#include "core/cp437.h"

namespace qav::bench {

namespace {

// ANSI numbers hold red in bit 0 and blue in bit 2, CGA the reverse: ANSI 1 (red) becomes 4.
constexpr int ansi_to_cga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint32_t cga_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Replay*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->set_cursor_visible(value->boolean != 0);
    if (prop == VTERM_PROP_CURSORSHAPE) self->set_cursor_shape(value->number);
    return 1;
}

// libvterm keeps the pointer to this table, so it has static lifetime; the entries left null are
// events it skips.
const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = settermprop;
    return c;
}();

}  // namespace

Replay::Replay(const TerminalTraits& traits)
    : traits_(traits), vt_(vterm_new(screen_rows, screen_columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Registered before the reset, so that the cursor properties the reset sets already reach this
    // object.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

Replay::~Replay() {
    // Frees the screen as well: screen_ belongs to vt_.
    vterm_free(vt_);
}

void Replay::feed(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

// Gives the CGA number 0 to 15, or -1 for a colour outside the palette, which can match no
// attribute and so shows up as a difference.
int Replay::cga(const void* colour_pointer, bool bold) const {
    const auto& colour = *static_cast<const VTermColor*>(colour_pointer);
    if (VTERM_COLOR_IS_RGB(&colour)) {
        const std::uint32_t rgb = (std::uint32_t{colour.rgb.red} << 16) |
                                  (std::uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
        for (int i = 0; i < 16; ++i)
            if (traits_.palette == Palette::Rgb && cga_rgb[i] == rgb) return i;
        return -1;
    }
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    const int index = colour.indexed.idx;
    switch (traits_.palette) {
        case Palette::Ansi8:
            // Bold is the bright bit here: ANSI 1 with bold gives 4 + 8 = 12. Under Ansi16 the
            // same colour is index 9.
            return index < 8 ? ansi_to_cga[index] + (bold ? 8 : 0) : -1;
        case Palette::Ansi16:
            return index < 8 ? ansi_to_cga[index] : index < 16 ? 8 + ansi_to_cga[index - 8] : -1;
        case Palette::Indexed256:
            for (int i = 0; i < 16; ++i)
                if (traits_.indexed[static_cast<std::size_t>(i)] == index) return i;
            return -1;
        case Palette::Rgb:
            return -1;
    }
    return -1;
}

std::string Replay::difference(const Frame& want) const {
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
            const Cell& w = want.cells[static_cast<std::size_t>(row * screen_columns + column)];
            // A cell never written or erased holds 0 and counts as a space.
            const std::uint32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            const bool bold = cell.attrs.bold != 0;
            const int fg = cga(&cell.fg, bold);
            const int bg = cga(&cell.bg, false);
            // Attribute 0x1E means foreground 14 on background 1 without blink. Bold is accepted
            // only under Ansi8, where cga has already counted it as brightness.
            if (ch != cp437_to_unicode(w.character) || fg != (w.attribute & 0x0F) ||
                bg != ((w.attribute >> 4) & 7) ||
                (cell.attrs.blink != 0) != ((w.attribute & 0x80) != 0) ||
                (traits_.palette != Palette::Ansi8 && bold))
                return "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1);
        }
    }
    const bool shown = want.cursor != CursorShape::Hidden;
    if (cursor_visible_ != shown) return "cursor visibility";
    if (shown) {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        // libvterm counts from 0 and the frame from 1; a wanted column past the right edge is held
        // to the last one.
        if (pos.row + 1 != want.cursor_row ||
            pos.col + 1 != std::min(want.cursor_column, screen_columns))
            return "cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1);
        const int shape = want.cursor == CursorShape::Underline ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                                                : VTERM_PROP_CURSORSHAPE_BLOCK;
        if (traits_.cursor_style && cursor_shape_ != shape) return "cursor shape";
    }
    return "";
}

}  // namespace qav::bench
