// The built programs on terminals whose descriptions understate them, asked what they can do:
// scripted terminals answer as the real ones were measured to, late, byte by byte among typed
// keys, after the exit entry, or not at all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;

const std::string words_title = "         QAV's Papertrove                      Lexplay MENU";
const std::string colours_title = "                     QAV's Anthologium   Screen Colors MENU";
const std::string prompt = "                             Your answer is";

constexpr int block = 1;  // the emulator's cursor shapes
constexpr int underline = 2;

// What the terminals were measured to answer, each query in the order asked, DA1 last.
const std::string osc_palette_bel = "\x1b]4;255;rgb:eeee/eeee/eeee\x07";
const std::string osc_palette_st = "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\";
const std::string xterm_answers = osc_palette_bel + "\x1bP1$r0;38:2::170:85:0m\x1b\\" +
                                  "\x1bP1$r2 q\x1b\\" + "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string pterm_answers = osc_palette_bel + "\x1b[?6c";
const std::string mlterm_answers =
    osc_palette_st + "\x1bP1$r0m\x1b\\" + "\x1bP1$r2 q\x1b\\" + "\x1b[?63;1;2;3;4;6;7;15;18;22;29c";

// TERM=xterm leaves the colours in doubt, TERM=mlterm the cursor shapes too.
const std::string colour_questions =
    "\x1b]4;255;?\x07\x1b[38:2::170:85:0m\x1bP$qm\x1b\\\x1b[0m\x1bP+q524742\x1b\\";
const std::string shape_question = "\x1bP$q q\x1b\\";
const std::string fence = "\x1b[c";

// The CGA colours exactly, as 24-bit colour shows them.
constexpr std::uint32_t cga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

PtyTerminal::Options terminal(const char* term) {
    PtyTerminal::Options options;
    options.term = term;  // and no XTERM_VERSION, as ssh leaves it
    return options;
}

bool exact_cga(const PtyTerminal& t, int row, int column) {
    const int colour = t.foreground(row, column);
    return colour >= 0 && t.foreground_rgb(row, column) == cga[colour];
}

// The questions went out ahead of the first frame, which came whole without any answer, in
// the description's colours.
void first_frame_unanswered(PtyTerminal& t, bool shapes_described) {
    ASSERT_TRUE(t.wait_for_row(8, words_title) && t.wait_for_row(24, prompt)) << t.screen_text();
    const std::string questions =
        colour_questions + (shapes_described ? "" : shape_question) + fence;
    EXPECT_TRUE(t.raw_output().starts_with(questions)) << "asked otherwise";
    EXPECT_FALSE(exact_cga(t, 8, 22));
    EXPECT_EQ(t.emulator().received("CSI SP q"), shapes_described);
}

void send_byte_by_byte(PtyTerminal& t, std::string_view bytes) {
    for (char c : bytes) t.send(std::string_view(&c, 1));
}

// Each terminal as measured: brown in its exact colour where 24-bit colour is kept, from the
// 256-colour palette where only that is; the insert cursor where the terminal takes shapes,
// and the user's own shape given back at the exit. A terminal that answers nothing is drawn
// as its description says, and ends as before.
TEST(TerminalAnswers, EachTerminalIsDrawnAsItAnswered) {
    struct Case {
        const char* name;
        const char* term;
        std::string answers;  // empty: none
        std::uint32_t brown;
        bool shapes;
    };
    const Case cases[] = {
        {"xterm as ssh leaves it", "xterm", xterm_answers, 0xAA5500, true},
        {"pterm", "xterm", pterm_answers, 0xAF5F00, true},
        {"mlterm", "mlterm", mlterm_answers, 0xAF5F00, true},
        {"answers nothing", "mlterm", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyTerminal t(QAVWORDS_PATH, terminal(c.term));
        first_frame_unanswered(t, std::string_view(c.term) == "xterm");
        t.send(c.answers);
        if (c.shapes) {
            ASSERT_TRUE(t.wait_until([&] { return t.cursor_shape() == underline; }))
                << "no overwrite cursor after the answers";
            t.send("\x1b[2~");  // Ins
            EXPECT_TRUE(t.wait_until([&] { return t.cursor_shape() == block; }));
            t.send("\x1b[2~");
        }
        t.send("28\r13\r");  // Color 6, 0: brown on black
        ASSERT_TRUE(t.wait_until([&] {
            return t.row(8) == colours_title && t.foreground(8, 22) == 6;
        })) << t.screen_text();
        if (c.brown != 0) {
            EXPECT_EQ(t.foreground_rgb(8, 22), c.brown) << std::hex << t.foreground_rgb(8, 22);
        } else {  // the description's ANSI yellow
            EXPECT_FALSE(t.emulator().received("SGR 38;5"));
            EXPECT_NE(t.foreground_rgb(8, 22), 0xAF5F00u);
        }
        EXPECT_EQ(t.emulator().received("CSI SP q"), c.shapes);
        EXPECT_EQ(t.row(24).find('\x1b'), std::string::npos);
        const std::size_t before_exit = t.raw_output().size();
        t.send("30\r");
        const int status = t.wait_exit();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        t.settle(50ms);
        // The shape the terminal reported is the one it is given back.
        EXPECT_EQ(t.raw_output().find("\x1b[2 q", before_exit) != std::string::npos, c.shapes);
        EXPECT_TRUE(testing::same_settings(t.settings(), t.settings_before()));
    }
}

// The signal ending is made before any answer; once the answers change the cursor's reset, a
// SIGTERM gives back the shape the terminal reported, as the exit does.
TEST(TerminalAnswers, SignalEndingGivesBackTheReportedShape) {
    PtyTerminal t(QAVWORDS_PATH, terminal("mlterm"));
    first_frame_unanswered(t, false);
    t.send(mlterm_answers);
    ASSERT_TRUE(t.wait_until([&] { return t.cursor_shape() == underline; }));
    t.send("1");  // a frame after the answers, so the ending is made again for it
    ASSERT_TRUE(t.wait_until([&] { return t.row(24).find("1") != std::string::npos; }));
    const std::size_t before_signal = t.raw_output().size();
    t.signal(SIGTERM);
    const int status = t.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    t.settle(50ms);
    EXPECT_NE(t.raw_output().find("\x1b[2 q", before_signal), std::string::npos)
        << "the reported shape was not given back";
    EXPECT_TRUE(testing::same_settings(t.settings(), t.settings_before()));
}

// Answers 300 ms late: the first frame is on time in the description's colours, nothing is
// drawn again before the answers, and they recolour every cell in the exact CGA colours, for
// no more bytes than the first frame took.
TEST(TerminalAnswers, LateAnswersRecolourTheScreenShown) {
    PtyTerminal t(QAVWORDS_PATH, terminal("xterm"));
    const auto start = std::chrono::steady_clock::now();
    first_frame_unanswered(t, true);
    const std::size_t first_frame = t.raw_output().size();
    std::this_thread::sleep_until(start + 300ms);
    t.settle(20ms);
    EXPECT_EQ(t.raw_output().size(), first_frame) << "drawn again before any answer";
    t.send(xterm_answers);
    ASSERT_TRUE(t.wait_until([&] {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                if (t.foreground(row, column) >= 0 && !exact_cga(t, row, column)) return false;
        return true;
    })) << "not recoloured in the exact colours";
    EXPECT_EQ(t.row(8), words_title);
    EXPECT_EQ(t.row(24), prompt);
    // Recoloured for no more than the same screen drawn in the exact colours from the start.
    PtyTerminal::Options told = terminal("xterm-256color");
    told.environment = {"COLORTERM=truecolor"};
    PtyTerminal direct(QAVWORDS_PATH, told);
    ASSERT_TRUE(direct.wait_for_row(24, prompt));
    direct.settle(50ms);
    EXPECT_LE(t.raw_output().size() - first_frame, direct.raw_output().size());
    direct.send("30\r");
    ASSERT_TRUE(WIFEXITED(direct.wait_exit()));
    t.send("30\r");
    ASSERT_TRUE(WIFEXITED(t.wait_exit()));
}

// Each reply byte by byte, typed keys between them: the entry line gets the keys alone.
TEST(TerminalAnswers, RepliesAmongTypedKeysAreNotTyped) {
    PtyTerminal t(QAVWORDS_PATH, terminal("xterm"));
    first_frame_unanswered(t, true);
    send_byte_by_byte(t, "2" + osc_palette_bel);
    send_byte_by_byte(t, "\x1bP1$r0;38:2::170:85:0m\x1b\\8");
    ASSERT_TRUE(t.wait_for_row(24, prompt + "  28")) << t.row(24);
    send_byte_by_byte(t, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\r");
    ASSERT_TRUE(t.wait_for_row(8, colours_title)) << t.screen_text();
    EXPECT_TRUE(t.wait_until([&] { return exact_cga(t, 8, 22); }));
    t.send("30\r");
    ASSERT_TRUE(WIFEXITED(t.wait_exit()));
}

// Answers that come after the exit entry are taken by the ending, not left for the shell; one
// that comes later than the ending waits is the shell's, which the harness shows it can see.
TEST(TerminalAnswers, AnswersAfterTheExitEntryDoNotReachTheShell) {
    struct Case {
        const char* name;
        std::chrono::milliseconds after;
        bool reaches_shell;
    };
    const Case cases[] = {
        {"right behind it", 0ms, false},
        {"30 ms behind it", 30ms, false},
        {"long after the ending", 600ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string leftover = dir.path() + "/leftover";
        PtyTerminal::Options options = terminal("xterm");
        // What the shell would read after the program: whatever is left in the terminal.
        options.arguments = {"-c",
                             "\"$0\"; stty -icanon -echo min 0 time 10; "
                             "dd bs=1 count=512 of=\"$1\" 2>/dev/null",
                             QAVWORDS_PATH, leftover};
        PtyTerminal t("/bin/sh", options);
        ASSERT_TRUE(t.wait_for_row(24, prompt)) << t.screen_text();
        t.send("30\r");
        if (c.after > 0ms) std::this_thread::sleep_for(c.after);
        t.send(xterm_answers);
        const int status = t.wait_exit(10s);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        std::ifstream in(leftover, std::ios::binary);
        const std::string left{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(left, c.reaches_shell ? xterm_answers : "");
    }
}

}  // namespace
}  // namespace qav
