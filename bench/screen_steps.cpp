/*
 * Drives a program in a pseudo-terminal and reads its screen back as code-page frames that can be
 * compared. press notes the counters, sends the keys and hands over to settle, which collects
 * output until it pauses and the caller's ready test holds. That test is often the one made by
 * shows, which captures the whole screen, so settle runs it only in a pause. Rows and columns
 * count from 1, the cells of a frame from 0.
 */
#include "bench/screen_steps.h"

#include <optional>
#include <vector>

#include "core/screen/cp437.h"
#include "framework/page.h"

namespace qav::bench {

using testing::PtyTerminal;

namespace {

std::vector<char32_t> decode_utf8(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length and the low bits it contributes; the input must be
        // well-formed. For E2 94 80 the length is 3, and 2, 14 and 00 (hex) join to U+2500.
        int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = length == 1   ? b
                      : length == 2 ? (b & 0x1F)
                      : length == 3 ? (b & 0x0F)
                                    : (b & 0x07);
        // The bound stops a sequence cut off by the end of the text from reading past it.
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            cp = (cp << 6) |
                 (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// A footer row starts with the time label: its clock may differ between two showings.
bool footer_row(const Frame& frame, int row) {
    // Compares characters only, from column 1 on, and ignores colours.
    for (std::size_t i = 0; i < footer_time_label.size(); ++i) {
        if (frame.cells[static_cast<std::size_t>((row - 1) * screen_columns) + i].character !=
            static_cast<std::uint8_t>(footer_time_label[i]))
            return false;
    }
    return true;
}

}  // namespace

Frame capture(const PtyTerminal& term) {
    Frame frame;
    for (int row = 1; row <= screen_rows; ++row) {
        const std::vector<char32_t> glyphs = decode_utf8(term.row(row));
        for (int column = 1; column <= screen_columns; ++column) {
            const auto at = static_cast<std::size_t>(column - 1);
            // The row's text may be shorter than the screen is wide; the rest counts as spaces.
            const char32_t glyph = at < glyphs.size() ? glyphs[at] : U' ';
            const std::optional<std::uint8_t> code = unicode_to_cp437(glyph);
            int fg = term.foreground(row, column);
            int bg = term.background(row, column);
            if (fg < 0) fg = 7;  // the emulator's default colours: nothing was set there
            if (bg < 0) bg = 0;
            Cell& cell =
                frame.cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
            // A glyph without a code-page equivalent becomes a question mark.
            cell.character = code ? *code : static_cast<std::uint8_t>('?');
            // Foreground in bits 0 to 3, background in 4 to 6, blink in 7: blinking 15 on 1 gives
            // 0x9F.
            cell.attribute = static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4) |
                                                       (term.blink(row, column) ? 0x80 : 0));
        }
    }
    frame.cursor_row = term.cursor_row();
    frame.cursor_column = term.cursor_column();
    frame.cursor = !term.cursor_visible()     ? CursorShape::Hidden
                   : term.cursor_shape() == 2 ? CursorShape::Underline
                                              : CursorShape::Block;
    return frame;
}

bool same_screen(const Frame& a, const Frame& b) {
    for (int row = 1; row <= screen_rows; ++row) {
        // Skipped only when both rows are footers; a footer against another row is compared and
        // differs.
        if (footer_row(a, row) && footer_row(b, row)) continue;
        const auto begin = static_cast<std::size_t>((row - 1) * screen_columns);
        for (std::size_t i = begin; i < begin + screen_columns; ++i)
            if (!(a.cells[i] == b.cells[i])) return false;
    }
    return true;
}

// Stricter than same_screen, as footer clocks must match too. Neither looks at the cursor.
bool same_cells(const Frame& a, const Frame& b) {
    return a.cells == b.cells;
}

bool row_has(const PtyTerminal& term, int row, std::string_view text) {
    return term.row(row).find(text) != std::string::npos;
}

Step settle(PtyTerminal& term, Clock::time_point t0, std::size_t bytes_before,
            std::chrono::milliseconds quiet, const std::function<bool()>& ready,
            std::chrono::milliseconds limit) {
    Step step;
    const auto deadline = t0 + limit;
    bool got = false;
    Clock::time_point last = t0;
    for (;;) {
        const std::size_t seen = term.bytes_received();
        // Each arrival starts the quiet wait again.
        const bool more = term.wait_until([&] { return term.bytes_received() != seen; }, quiet);
        const auto now = Clock::now();
        if (more) {
            if (!got) step.first_ms = ms_between(t0, now);
            got = true;
            last = now;
            continue;
        }
        // Without a single byte a step cannot settle, so a key that changes nothing waits out the
        // limit. A null test accepts any output.
        if (got && (!ready || ready())) {
            step.settled = true;
            break;
        }
        if (now >= deadline) break;
    }
    step.bytes = term.bytes_received() - bytes_before;
    step.output = term.raw_output().substr(bytes_before);
    // Ends at the last arrival, so the quiet wait is not counted.
    if (got) step.last_ms = ms_between(t0, last);
    return step;
}

Step press(PtyTerminal& term, std::string_view keys, std::chrono::milliseconds quiet,
           const std::function<bool()>& ready, pid_t pid) {
    // Read before the clock starts, which keeps the cost of reading it out of the latency.
    const double cpu_before = pid > 0 ? on_cpu_ms(pid) : -1;
    const std::size_t before = term.bytes_received();
    const auto t0 = Clock::now();
    term.send(keys);
    Step step = settle(term, t0, before, quiet, ready);
    // The program waits without using a processor once its frame is out, so the quiet time
    // that ends the frame adds nothing.
    if (cpu_before >= 0) {
        // Milliseconds to microseconds: 3.250 to 3.275 gives 25. If either reading fails, cpu_us
        // stays -1.
        const double after = on_cpu_ms(pid);
        if (after >= 0) step.cpu_us = (after - cpu_before) * 1000.0;
    }
    return step;
}

// Holds references, so the terminal and the frame must outlive the returned function.
std::function<bool()> shows(const PtyTerminal& term, const Frame& expected) {
    return [&term, &expected] { return same_screen(capture(term), expected); };
}

}  // namespace qav::bench
