// The yardstick drawer: shows the same frames as the section programs, drawn the way a
// competent ncurses program draws (every cell put into the window, then refresh), so that
// ncurses' own screen optimisation decides the bytes. Light grey on black is colour pair 0,
// the colours ncurses takes a cleared screen to have, so that it never sends them for the
// blanks it already has; idlok lets it scroll lines. Each key shows the next frame; after the
// last one it starts again at the first.
//
// With --echo it is instead the smallest program that echoes as an entry line does: it shows
// the first frame, then puts each typed character at the cursor, takes Backspace back a
// column, clears to the end of the line and refreshes. With --bare, after the first frame it
// uses no curses at all: a blocking read and one write a key, the least any program can spend
// on an echo here. With --calls, the system calls the section programs make for a key and
// nothing else: what their echo costs before any of their own work.
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "bench/frame_file.h"
#include "core/screen/cp437.h"
#include "core/terminal/control_sequences.h"

namespace {

using qav::Frame;

// CGA colour numbers to ANSI colour indexes (the two orders differ in red and blue).
constexpr short cga_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int grey_on_black = 0x07;

// The colours the programs use: on a terminal of 256 colours the palette entries nearest the
// CGA colours, so that the drawer shows what they show; else the ANSI colours.
constexpr short cga_palette256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                      240, 63, 83, 87, 203, 207, 227, 231};

short colour_of(int cga) {
    if (COLORS >= 256) return cga_palette256[cga];
    return static_cast<short>(cga < 8 ? cga_to_ansi[cga] : 8 + cga_to_ansi[cga - 8]);
}

// On a terminal of eight colours the bright foregrounds are the bold ones.
bool eight_colours() {
    return COLORS < 16;
}

int colour_part(std::uint8_t attribute) {
    return eight_colours() ? attribute & 0x77 : attribute & 0x7F;
}

// Pair 0 is grey on black; every other colour pair in attribute order after it.
short pair_of(std::uint8_t attribute) {
    const int colours = colour_part(attribute);
    if (colours == grey_on_black) return 0;
    const int index = eight_colours() ? ((colours >> 4) * 8 + (colours & 7)) : colours;
    return static_cast<short>(index < grey_on_black ? index + 1 : index);
}

attr_t video_of(std::uint8_t attribute) {
    attr_t video = A_NORMAL;
    if ((attribute & 0x80) != 0) video |= A_BLINK;
    if (eight_colours() && (attribute & 0x08) != 0) video |= A_BOLD;
    return video;
}

void make_pairs() {
    for (int attribute = 0; attribute < 128; ++attribute) {
        if (eight_colours() && (attribute & 0x08) != 0) continue;
        const auto a = static_cast<std::uint8_t>(attribute);
        const short pair = pair_of(a);
        if (pair == 0) continue;
        const int fg = attribute & 0x0F;
        const int bg = (attribute >> 4) & 0x07;
        init_pair(pair, colour_of(fg), colour_of(bg));
    }
}

void draw(const Frame& frame) {
    for (int row = 0; row < qav::screen_rows; ++row) {
        int column = 0;
        while (column < qav::screen_columns) {
            const std::size_t first = static_cast<std::size_t>(row * qav::screen_columns + column);
            const std::uint8_t attribute = frame.cells[first].attribute;
            std::string text;
            int end = column;
            while (
                end < qav::screen_columns &&
                frame.cells[static_cast<std::size_t>(row * qav::screen_columns + end)].attribute ==
                    attribute) {
                text += qav::cp437_utf8(
                    frame.cells[static_cast<std::size_t>(row * qav::screen_columns + end)]
                        .character);
                ++end;
            }
            attrset(COLOR_PAIR(pair_of(attribute)) | video_of(attribute));
            // Writing the bottom-right cell returns ERR (the cursor cannot move on); the cell is
            // drawn all the same.
            mvaddstr(row, column, text.c_str());
            column = end;
        }
    }
    if (frame.cursor == qav::CursorShape::Hidden) {
        leaveok(stdscr, TRUE);
        curs_set(0);
    } else {
        leaveok(stdscr, FALSE);
        move(frame.cursor_row - 1, frame.cursor_column - 1);
        curs_set(frame.cursor == qav::CursorShape::Block ? 2 : 1);
    }
}

std::uint8_t attribute_at_cursor(const Frame& frame) {
    return frame
        .cells[static_cast<std::size_t>((frame.cursor_row - 1) * qav::screen_columns +
                                        frame.cursor_column - 1)]
        .attribute;
}

// Each key echoed in the colours of the cell under the cursor, as the entry line echoes in
// the screen's attribute.
void echo_keys(const Frame& first) {
    const std::uint8_t attribute = attribute_at_cursor(first);
    attrset(COLOR_PAIR(pair_of(attribute)) | video_of(attribute));
    bkgdset(' ' | COLOR_PAIR(pair_of(attribute)) | video_of(attribute));
    for (;;) {
        const int key = getch();
        if (key == ERR) break;
        int row = 0, column = 0;
        getyx(stdscr, row, column);
        if (key == 8 || key == 127) {
            if (column > 0) move(row, column - 1);
        } else {
            addch(static_cast<chtype>(key));
        }
        clrtoeol();
        refresh();
    }
}

// The SGR parameters of a colour as the pairs above ask for it.
std::string colour_parameters(int cga, bool background) {
    const short colour = colour_of(cga);
    if (COLORS >= 256) return (background ? "48;5;" : "38;5;") + std::to_string(colour);
    if (background) return std::to_string(40 + (colour & 7));
    return std::to_string(colour >= 8 ? 90 + colour - 8 : 30 + colour);
}

// The colours of the cell under the first frame's cursor, as one SGR.
std::string echo_colours(const Frame& first) {
    const std::uint8_t attribute = attribute_at_cursor(first);
    std::string colours;
    qav::sequence::graphic_rendition(colours, "0;" + colour_parameters(attribute & 15, false) +
                                                  ";" +
                                                  colour_parameters((attribute >> 4) & 7, true));
    return colours;
}

// Each key read with one read and echoed with one write that sets the colours too.
void bare_echo(const Frame& first) {
    const std::string colours = echo_colours(first);
    for (;;) {
        char key = 0;
        if (::read(STDIN_FILENO, &key, 1) != 1) break;
        std::string out = colours;
        if (key == 8 || key == 127) {
            out += "\b \b";
        } else {
            out += key;
        }
        if (::write(STDOUT_FILENO, out.data(), out.size()) < 0) break;
    }
}

// Each key through the system calls the section programs make for it and nothing between
// them: a wait on the terminal and on a second descriptor (their signal wake-up), a read of
// one byte, a look for more, and one write of the bytes they send, after the colours once.
void calls_alone(const Frame& first) {
    int wake[2];
    if (::pipe(wake) != 0) return;
    const std::string colours = echo_colours(first);
    if (::write(STDOUT_FILENO, colours.data(), colours.size()) < 0) return;
    for (;;) {
        pollfd wait[2] = {{STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(wait, 2, -1) < 0) break;
        char key = 0;
        if (::read(STDIN_FILENO, &key, 1) != 1) break;
        pollfd more{STDIN_FILENO, POLLIN, 0};
        if (::poll(&more, 1, 0) < 0) break;
        const bool back = key == 8 || key == 127;
        if (::write(STDOUT_FILENO, back ? "\b \b" : &key, back ? 3 : 1) < 0) break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    const bool echo = mode == "--echo", bare = mode == "--bare", calls = mode == "--calls";
    if (argc != 2 && !echo && !bare && !calls) {
        std::fprintf(stderr, "usage: %s [--echo | --bare | --calls] FRAME-FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    const std::vector<Frame> frames = qav::bench::read_frames(path);
    if (frames.empty()) {
        std::fprintf(stderr, "%s: no frames in %s\n", argv[0], path);
        return 1;
    }
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    nonl();
    start_color();
    make_pairs();
    idlok(stdscr, TRUE);
    if (echo || bare || calls) {
        draw(frames.front());
        refresh();
        if (echo) echo_keys(frames.front());
        if (bare) bare_echo(frames.front());
        if (calls) calls_alone(frames.front());
        endwin();
        return 0;
    }
    for (std::size_t i = 0;; i = (i + 1) % frames.size()) {
        draw(frames[i]);
        refresh();
        if (getch() == ERR) break;
    }
    endwin();
    return 0;
}
