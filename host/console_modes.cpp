#include "host/console_modes.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/screen/palette.h"

namespace qav {

namespace {

// The 16 colours of the PC's colour text modes, as COLORREF (0x00BBGGRR). The console's
// attribute bits are the PC's own, so index i is PC colour i.
constexpr std::array<COLORREF, 16> pc_colours = [] {
    std::array<COLORREF, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint32_t rgb = cga_rgb[i];
        table[i] = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    return table;
}();
static_assert(pc_colours[6] == 0x0055AA, "brown, as COLORREF");

// Raw keys: every key a record, Ctrl+C among them; size changes reported; QuickEdit off, so
// that a click does not freeze the output while text is marked.
constexpr DWORD raw_input_mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

}  // namespace

ConsoleModes::ConsoleModes(HANDLE input, HANDLE output) : input_(input), output_(output) {
    if (input_) {
        if (!GetConsoleMode(input_, &input_mode_) || !SetConsoleMode(input_, raw_input_mode))
            throw ConsoleFailure("the console's input mode cannot be set");
    }
    if (!output_) return;
    if (GetConsoleMode(output_, &output_mode_)) {
        output_mode_saved_ = true;
        // The bell is written as a character and must ring, not show as a glyph.
        SetConsoleMode(output_, output_mode_ | ENABLE_PROCESSED_OUTPUT);
    }
    cursor_saved_ = GetConsoleCursorInfo(output_, &cursor_) != 0;
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (GetConsoleScreenBufferInfoEx(output_, &info)) {
        for (int i = 0; i < 16; ++i) colours_[i] = info.ColorTable[i];
        attributes_ = info.wAttributes;
        colours_saved_ = true;
        set_colour_table(pc_colours.data(), attributes_);
    }
}

void ConsoleModes::set_colour_table(const COLORREF* table, WORD attributes) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(output_, &info)) return;
    const SMALL_RECT window = info.srWindow;
    for (int i = 0; i < 16; ++i) info.ColorTable[i] = table[i];
    info.wAttributes = attributes;
    // The window comes back with inclusive edges but is taken as exclusive ones: without this
    // each call would shrink it by a row and a column.
    ++info.srWindow.Right;
    ++info.srWindow.Bottom;
    SetConsoleScreenBufferInfoEx(output_, &info);
    CONSOLE_SCREEN_BUFFER_INFO now{};
    if (GetConsoleScreenBufferInfo(output_, &now) &&
        (now.srWindow.Right != window.Right || now.srWindow.Bottom != window.Bottom ||
         now.srWindow.Left != window.Left || now.srWindow.Top != window.Top)) {
        // A console that reads the edges as they were given: put the window back as it was.
        SetConsoleWindowInfo(output_, TRUE, &window);
    }
}

bool ConsoleModes::given_back() const {
    std::lock_guard<std::mutex> hold(lock_);
    return given_back_;
}

void ConsoleModes::give_back(const COORD* cursor) {
    std::lock_guard<std::mutex> hold(lock_);
    if (given_back_) return;
    given_back_ = true;
    if (input_) {
        // Keys typed but not taken stay for the shell or a program started in our place.
        SetConsoleMode(input_, input_mode_);
    }
    if (!output_) return;
    if (colours_saved_) set_colour_table(colours_, attributes_);
    if (cursor) SetConsoleCursorPosition(output_, *cursor);
    if (cursor_saved_) {
        SetConsoleCursorInfo(output_, &cursor_);
    } else {
        CONSOLE_CURSOR_INFO shown{25, TRUE};
        SetConsoleCursorInfo(output_, &shown);
    }
    if (output_mode_saved_) SetConsoleMode(output_, output_mode_);
}

}  // namespace qav
