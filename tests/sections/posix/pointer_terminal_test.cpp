// The programs in a terminal that reports the pointer (xterm-256color, SGR reports): what a
// click does, and that every ending turns the reports off again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace qav {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;
using testing::same_settings;

const std::string menu_title = "         QAV's Papertrove                      Lexplay MENU";
const std::string homonym_heading = "                 Homynyms (Words that sound the same)";
const std::string past_tenses_heading = "                             Past Tenses";
const std::string prompt = "                             Your answer is";
const std::string on = "\x1b[?1000h\x1b[?1006h";
const std::string off = "\x1b[?1006l\x1b[?1000l";

std::string press(int row, int column) {
    return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
std::string release(int row, int column) {
    return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "m";
}
std::string click(int row, int column) {
    return press(row, column) + release(row, column);
}

// QAVWORDS at its menu: " 1. Homnyms" on row 10, columns 2 to 11.
std::unique_ptr<PtyTerminal> words_at_menu() {
    auto t = std::make_unique<PtyTerminal>(QAVWORDS_PATH);
    EXPECT_TRUE(t->wait_for_row(24, prompt)) << t->screen_text();
    EXPECT_TRUE(t->emulator().pointer_reports()) << "reports were not asked for";
    return t;
}

TEST(PointerInTerminal, AClickOnAnEntryTypesItsNumber) {
    auto t = words_at_menu();
    t->send(click(10, 6));
    ASSERT_TRUE(t->wait_for_row(16, homonym_heading)) << t->screen_text();
}

// Pieces of a report that reach the program apart, further apart than the escape delay that
// would settle a key's sequence: still one click, and nothing of it typed.
TEST(PointerInTerminal, AReportCutAcrossReadsIsOneClick) {
    auto t = words_at_menu();
    t->send("\x1b[<0;6");
    t->settle(100ms);
    t->send(";10M\x1b[<0;");
    t->settle(100ms);
    t->send("6;10m");
    ASSERT_TRUE(t->wait_for_row(16, homonym_heading)) << t->screen_text();
}

// Nothing typed by a release without its press, a click beside an entry, another button or
// the wheel: the entry line stays empty and takes the next key as the first.
TEST(PointerInTerminal, WhatIsNoClickTypesNothing) {
    auto t = words_at_menu();
    t->send(release(10, 6) + click(10, 30) + click(20, 5) + "\x1b[<2;6;10M\x1b[<2;6;10m" +
            "\x1b[<64;6;10M" + press(10, 6) + release(11, 6));
    t->settle(300ms);
    EXPECT_EQ(t->row(24), prompt);
    EXPECT_EQ(t->row(8), menu_title);
    t->send("2\r");
    ASSERT_TRUE(t->wait_for_row(16, past_tenses_heading)) << t->screen_text();
}

TEST(PointerInTerminal, AClickAtAFooterIsAnyKey) {
    auto t = words_at_menu();
    t->send("1\r");
    ASSERT_TRUE(t->wait_for_row(16, homonym_heading)) << t->screen_text();
    t->send(click(3, 70));
    ASSERT_TRUE(t->wait_until([&] { return t->row(16) != homonym_heading; })) << t->screen_text();
}

// The double click's second press comes at the page its first click opened: it must not turn
// that page. A click well after it does.
TEST(PointerInTerminal, ADoubleClickActsOnce) {
    auto t = words_at_menu();
    t->send(click(10, 6) + click(10, 6));
    ASSERT_TRUE(t->wait_for_row(16, homonym_heading)) << t->screen_text();
    t->settle(700ms);
    EXPECT_EQ(t->row(16), homonym_heading);
    t->send(click(3, 3));
    ASSERT_TRUE(t->wait_until([&] { return t->row(16) != homonym_heading; })) << t->screen_text();
}

// Every ending turns the reports off, so that the shell, or the program handed over to, gets
// the terminal as it was found; a stop turns them off and the continue on again.
TEST(PointerInTerminal, EveryEndingTurnsReportsOff) {
    testing::TempDir temp;
    const std::string dir = temp.path();
    // The program handed over to notes whether anything asked for reports before it ran.
    {
        std::ofstream(dir + "/QAVMAIN.EXE") << "#!/bin/sh\nexit 42\n";
        ASSERT_EQ(chmod((dir + "/QAVMAIN.EXE").c_str(), 0755), 0);
    }
    struct Ending {
        const char* name;
        std::function<int(PtyTerminal&)> end;  // the wait status
        bool exits;
        int code;  // the exit code, or the signal
    };
    const auto acknowledge = [](PtyTerminal& t) {
        // A key typed during the pause before the wait is thrown away: type until one is taken.
        for (int attempt = 0; attempt < 10; ++attempt) {
            t.send(click(1, 1));
            t.send("x");
            if (const std::optional<int> status = t.exit_within(500ms)) return *status;
        }
        return t.wait_exit(500ms);
    };
    const Ending endings[] = {
        {"the exit",
         [](PtyTerminal& t) {
             t.send("30\r");
             return t.wait_exit();
         },
         true, 0},
        {"a break, acknowledged",
         [&](PtyTerminal& t) {
             t.send("\x03");
             EXPECT_TRUE(t.wait_until(
                 [&] { return t.screen_text().find("*Break*") != std::string::npos; }));
             return acknowledge(t);
         },
         true, 0},
        {"a fault, acknowledged",
         [&](PtyTerminal& t) {
             std::filesystem::rename(dir + "/QAVMAIN.EXE", dir + "/away");
             t.send("29\r");
             EXPECT_TRUE(t.wait_until(
                 [&] { return t.screen_text().find("File not found") != std::string::npos; }));
             const int status = acknowledge(t);
             std::filesystem::rename(dir + "/away", dir + "/QAVMAIN.EXE");
             return status;
         },
         true, 1},
        {"the hand-over",
         [](PtyTerminal& t) {
             t.send("29\r");
             return t.wait_exit();
         },
         true, 42},
        {"a signal",
         [](PtyTerminal& t) {
             t.signal(SIGTERM);
             return t.wait_exit();
         },
         false, SIGTERM},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        PtyTerminal::Options options;
        options.directory = dir;
        PtyTerminal t(QAVWORDS_PATH, options);
        ASSERT_TRUE(t.wait_for_row(24, prompt)) << t.screen_text();
        ASSERT_TRUE(t.emulator().pointer_reports());
        const int status = e.end(t);
        if (e.exits) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), e.code);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), e.code);
        }
        EXPECT_FALSE(t.emulator().pointer_reports());
        // Off once, after the last time they were asked for.
        const std::string& raw = t.raw_output();
        EXPECT_GT(raw.rfind(off), raw.rfind(on));
        EXPECT_TRUE(same_settings(t.settings(), t.settings_before()));
    }
    {
        SCOPED_TRACE("a stop and the continue");
        PtyTerminal t(QAVWORDS_PATH);
        ASSERT_TRUE(t.wait_for_row(24, prompt)) << t.screen_text();
        const std::size_t before_stop = t.raw_output().size();
        t.signal(SIGTSTP);
        // The program leads its own session, whose stops the kernel ignores: it gives the
        // terminal back and takes it again at once, with the screen painted afresh.
        ASSERT_TRUE(t.wait_until([&] {
            const std::size_t given = t.raw_output().find(off, before_stop);
            return given != std::string::npos &&
                   t.raw_output().find(on, given) != std::string::npos;
        })) << "reports not turned off at the stop and on again after it";
        ASSERT_TRUE(t.wait_for_row(24, prompt)) << t.screen_text();
        EXPECT_TRUE(t.emulator().pointer_reports());
        t.send(click(10, 6));
        ASSERT_TRUE(t.wait_for_row(16, homonym_heading)) << t.screen_text();
        t.signal(SIGTERM);
        t.wait_exit();
        EXPECT_FALSE(t.emulator().pointer_reports());
    }
}

// Only where the keyboard is the screen's terminal: keys from a pipe leave the terminal
// unasked.
TEST(PointerInTerminal, NotAskedForWithoutTheTerminalsKeyboard) {
    PtyTerminal::Options options;
    options.input_from_pipe = true;
    PtyTerminal t(QAVWORDS_PATH, options);
    ASSERT_TRUE(t.wait_for_row(8, menu_title)) << t.screen_text();
    t.send_to_pipe("30\r");
    t.wait_exit();
    EXPECT_FALSE(t.emulator().pointer_touched());
}

}  // namespace
}  // namespace qav
