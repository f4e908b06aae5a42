// Walks QAVLUBES.EXE and QAVWORDS.EXE in the console this driver runs in, as a reader would:
// each program is started on this console, keys are put into the console's input as key
// records, and the screen is read back as cells, characters and attributes. Every wait has a
// deadline and says what it waited for.
//
//   qav_console_driver LOG QAVLUBES.EXE QAVWORDS.EXE STUB.EXE WORK_FOLDER
//
// Paths may be Unix paths: wine shows the root as drive Z:. Exits 0 when every step passed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Screen::cells holds this grid row by row: 1-based row r and column c sit at index (r - 1) * 80 +
// (c - 1), so row 25, column 1 is cell 1920. Both must stay compile-time constants, because
// Console::read puts them into a COORD's braces, where an int variable would be a narrowing error.
constexpr int columns = 80;
constexpr int rows = 25;
// Generous: wine on a loaded machine starts a program in a second or two.
constexpr auto step_deadline = 20s;

// Stays stdout until wmain has opened LOG, and also when LOG cannot be opened.
FILE* log_file = stdout;
// Shared by all walks of a run: expect, expect_exit and check each add one per step that holds,
// and wmain prints the sum.
int passed = 0;

// Ends the current walk. It does not derive from std::exception, so a handler has to name it, as
// both in wmain do. `what` may hold several lines, the screen dump among them.
struct StepFailed {
    std::string what;
};

void note(const std::string& text) {
    std::fprintf(log_file, "%s\n", text.c_str());
    // Flushed line by line, so the log holds every finished step even if the driver is killed in
    // the middle of a wait.
    std::fflush(log_file);
}

std::wstring wide(std::string_view text) {
    // The first call asks for the length. The text's size is passed instead of -1, so no
    // terminating zero is counted and none has to be cut off; an empty text gives size 0 and an
    // empty string.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// A Unix path as wine shows it (drive Z: is the root); a Windows path as it is.
std::wstring windows_path(std::string_view path) {
    std::wstring out = wide(path);
    // Only a leading slash marks a Unix path: "/tmp/work" becomes "Z:\tmp\work", while "C:/work"
    // keeps its slashes.
    if (!out.empty() && out.front() == L'/') {
        for (wchar_t& c : out)
            if (c == L'/') c = L'\\';
        out = L"Z:" + out;
    }
    return out;
}

// What the screen shows: the 80 x 25 cells at the window's top-left.
struct Screen {
    // Filled by Console::read with exactly 80 x 25 entries. The methods below index it unchecked,
    // so it must be filled before they are called.
    std::vector<CHAR_INFO> cells;
    // In coordinates of the whole screen buffer, 0-based, as `window` is. cursor_row and
    // cursor_column make them relative to the window: Y 112 with window.Top 100 is row 13.
    COORD cursor{};
    CONSOLE_CURSOR_INFO cursor_info{};
    SMALL_RECT window{};

    // One byte per cell, so an offset in the string is the column less 1. r must be 1 to 25; the 0
    // that find returns for "not found" would index before the first cell.
    std::string row(int r) const {  // 1-based, trailing blanks dropped
        std::string text;
        for (int c = 0; c < columns; ++c) {
            const WCHAR ch =
                cells[static_cast<std::size_t>((r - 1) * columns + c)].Char.UnicodeChar;
            // Anything outside ASCII, such as a line-drawing character, becomes a single '?'. That
            // keeps offsets equal to columns, but such characters cannot be searched for or told
            // apart.
            text += ch < 128 ? static_cast<char>(ch) : '?';
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // Both numbers are 1-based. The low four bits are the foreground and the next four the
    // background: 0x07 is light grey on black, 0x10 black on blue. As with row, r must not be
    // find's 0.
    WORD attribute(int r, int c) const {
        return cells[static_cast<std::size_t>((r - 1) * columns + (c - 1))].Attributes;
    }
    // The first row holding `text`, or 0.
    int find(std::string_view text) const {
        // Rows are searched one at a time from the top, so text that runs over a row's end is not
        // found, and of several matches the topmost wins. Since row drops trailing blanks, a
        // search text that ends in a blank needs something printed after it.
        for (int r = 1; r <= rows; ++r)
            if (row(r).find(text) != std::string::npos) return r;
        return 0;
    }
    bool shows(std::string_view text) const { return find(text) != 0; }
    // Cursor row and column on the screen, 1-based.
    int cursor_row() const { return cursor.Y - window.Top + 1; }
    int cursor_column() const { return cursor.X - window.Left + 1; }
    // The picture of the screen that goes into failure messages: numbered rows, then the cursor's
    // place, visibility and size.
    std::string dump() const {
        std::string text;
        for (int r = 1; r <= rows; ++r) {
            char number[8];
            std::snprintf(number, sizeof number, "%2d|", r);
            text += number + row(r) + "\n";
        }
        char cursor_text[96];
        std::snprintf(cursor_text, sizeof cursor_text, "cursor row %d column %d, %s, size %lu\n",
                      cursor_row(), cursor_column(), cursor_info.bVisible ? "shown" : "hidden",
                      static_cast<unsigned long>(cursor_info.dwSize));
        return text + cursor_text;
    }
};

// The driver's hold on the console it shares with the programs it starts. Program's tests look at
// it through read, and the walks act on it through key, type, mouse and click. wmain makes one
// Console for the whole run, and each Program keeps a reference to it.
class Console {
  public:
    Console() {
        // TRUE makes both handles inheritable. Program passes them to the child as its standard
        // handles, and the child could not use them otherwise.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // CONIN$ and CONOUT$ name the console itself, so the driver reaches it even when its own
        // standard input or output is redirected. The output handle needs read access as well, for
        // reading cells back.
        in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        if (in_ == INVALID_HANDLE_VALUE || out_ == INVALID_HANDLE_VALUE)
            throw StepFailed{"no console: run the driver in a terminal (tmux) under wine"};
    }
    HANDLE in() const { return in_; }
    HANDLE out() const { return out_; }

    // A snapshot put together from several calls, while the program may still be drawing. A single
    // read can therefore catch a half-drawn screen, which is why expect polls.
    Screen read() const {
        Screen s;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(out_, &info);
        s.window = info.srWindow;
        s.cursor = info.dwCursorPosition;
        GetConsoleCursorInfo(out_, &s.cursor_info);
        CHAR_INFO blank{};
        blank.Char.UnicodeChar = L' ';
        s.cells.assign(columns * rows, blank);  // a smaller window leaves the rest blank
        // The right and bottom edges are inclusive, hence the - 1: a window at 0, 0 gives the
        // rectangle 0, 0 to 79, 24. The call writes the part it really read back into `region`, so
        // it cannot be const.
        SMALL_RECT region{info.srWindow.Left, info.srWindow.Top,
                          static_cast<SHORT>(info.srWindow.Left + columns - 1),
                          static_cast<SHORT>(info.srWindow.Top + rows - 1)};
        ReadConsoleOutputW(out_, s.cells.data(), COORD{columns, rows}, COORD{0, 0}, &region);
        return s;
    }

    // Blank cells, so that nothing left from the last program can answer a wait.
    void clear() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(out_, &info);
        DWORD written = 0;
        // The whole buffer, not just the window: a buffer of 80 x 300 has 24000 cells to blank, so
        // no old text is left above or below the window either.
        const DWORD size = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        FillConsoleOutputCharacterW(out_, L' ', size, COORD{0, 0}, &written);
        FillConsoleOutputAttribute(out_, 7, size, COORD{0, 0}, &written);
        // Drops keys and mouse records that the last program left unread, which the next one would
        // take as its own. Call clear before starting a program, or it wipes that program's first
        // screen and input.
        FlushConsoleInputBuffer(in_);
    }

    DWORD input_mode() const {
        DWORD mode = 0;
        GetConsoleMode(in_, &mode);
        return mode;
    }
    CONSOLE_CURSOR_INFO cursor_info() const {
        CONSOLE_CURSOR_INFO info{};
        GetConsoleCursorInfo(out_, &info);
        return info;
    }
    // Empty when the console does not answer the call; wordplay_walk takes that as "no table to
    // check". cbSize must be set before the call.
    std::vector<COLORREF> colour_table() const {
        CONSOLE_SCREEN_BUFFER_INFOEX info{};
        info.cbSize = sizeof info;
        if (!GetConsoleScreenBufferInfoEx(out_, &info)) return {};
        return std::vector<COLORREF>(info.ColorTable, info.ColorTable + 16);
    }

    // One key pressed and let go, as the console's keyboard reports it.
    void key(WORD virtual_key, WORD scan, wchar_t character, DWORD state = 0) const {
        // The press and the release go in with one call, so no other record comes between them.
        // `character` is 0 for keys that give none, such as F1 or Home.
        INPUT_RECORD records[2]{};
        for (int i = 0; i < 2; ++i) {
            records[i].EventType = KEY_EVENT;
            KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
            k.bKeyDown = i == 0;
            k.wRepeatCount = 1;
            k.wVirtualKeyCode = virtual_key;
            k.wVirtualScanCode = scan;
            k.uChar.UnicodeChar = character;
            k.dwControlKeyState = state;
        }
        DWORD written = 0;
        WriteConsoleInputW(in_, records, 2, &written);
    }

    // The mouse as the console reports it, at a cell of the screen (1-based, from the
    // window's top-left): a button's press or release, a move, or the wheel.
    void mouse(int row, int column, DWORD buttons, DWORD flags) const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(out_, &info);
        INPUT_RECORD record{};
        record.EventType = MOUSE_EVENT;
        MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
        // The reverse of cursor_row and cursor_column: mouse records carry buffer coordinates, so
        // row 1 with window.Top 100 is sent as Y 100.
        m.dwMousePosition = COORD{static_cast<SHORT>(info.srWindow.Left + column - 1),
                                  static_cast<SHORT>(info.srWindow.Top + row - 1)};
        // The buttons held down after the event, so 0 is a release. Flags of 0 mean a press or a
        // release; a move, the wheel and the second press of a double click have flags of their
        // own.
        m.dwButtonState = buttons;
        m.dwEventFlags = flags;
        DWORD written = 0;
        WriteConsoleInputW(in_, &record, 1, &written);
    }
    // A click of the left button; the second of a double click comes flagged as one.
    void click(int row, int column, bool second_of_double = false) const {
        mouse(row, column, FROM_LEFT_1ST_BUTTON_PRESSED, second_of_double ? DOUBLE_CLICK : 0);
        mouse(row, column, 0, 0);
    }

    // Text typed on a US keyboard: letters, digits, blanks and Enter (\r).
    void type(std::string_view text) const {
        // Each string is one row of keys from left to right, and first_scan holds the scan code of
        // its first key. Scan codes count up along a row: 'x' is at offset 1 in "zxcvbnm", so its
        // code is 0x2C + 1 = 0x2D.
        static constexpr std::string_view rows_of_keys[] = {"1234567890", "qwertyuiop", "asdfghjkl",
                                                            "zxcvbnm"};
        static constexpr WORD first_scan[] = {0x02, 0x10, 0x1E, 0x2C};
        for (const char c : text) {
            if (c == '\r') {
                key(VK_RETURN, 0x1C, L'\r');
                continue;
            }
            if (c == ' ') {
                key(VK_SPACE, 0x39, L' ');
                continue;
            }
            const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            WORD scan = 0;
            for (int r = 0; r < 4; ++r) {
                const std::size_t at = rows_of_keys[r].find(lower);
                if (at != std::string_view::npos) scan = static_cast<WORD>(first_scan[r] + at);
            }
            // For letters and digits the virtual-key code is the ASCII code of the capital letter
            // or the digit: 'x' gives 0x58. Punctuation has other codes and would keep scan code 0
            // here, so send it through key.
            const WORD vk =
                static_cast<WORD>(lower >= 'a' && lower <= 'z' ? lower - 'a' + 'A' : lower);
            // A capital keeps its own character and is marked as shifted; no record is sent for
            // the Shift key itself.
            key(vk, scan, static_cast<wchar_t>(c), c >= 'A' && c <= 'Z' ? SHIFT_PRESSED : 0);
        }
    }

  private:
    HANDLE in_;
    HANDLE out_;
};

// One run of a program on this console, ended by force if a step fails while it runs.
class Program {
  public:
    // `console` is kept by reference and must outlive the Program. If the start fails, the
    // constructor throws and the destructor does not run, so there is no handle to close.
    Program(const Console& console, const std::wstring& exe, const std::wstring& arguments,
            const std::wstring& folder)
        : console_(console) {
        // The program's name is quoted so that a path with blanks stays one argument. `arguments`
        // is added exactly as given, quotes included, which lubricants_walk relies on when it
        // checks what the started program received.
        std::wstring line = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = console.in();
        startup.hStdOutput = console.out();
        startup.hStdError = console.out();
        // The command line must be writable, because CreateProcessW may change it in place; a
        // constant string will not do. TRUE lets the child inherit the console's handles, and with
        // creation flags of 0 it shares this console instead of getting a new one.
        if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            folder.c_str(), &startup, &process_)) {
            throw StepFailed{"cannot start the program, error " + std::to_string(GetLastError())};
        }
        // The process handle alone is kept: it serves the waits and the exit code, and the
        // destructor closes it.
        CloseHandle(process_.hThread);
    }
    // A wait of 0 ms just asks whether the program still runs. This also runs while a StepFailed
    // unwinds a walk, so the next walk does not share the console with a program left over. A
    // program ended by force gets no chance to give the console's settings back.
    ~Program() {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hProcess);
    }

    // Ctrl+Break, which a console sends as a signal, not as a key record, to every program on
    // the console (the driver's own handler lets it pass). False where the console cannot send
    // one (wine's console from a terminal answers "invalid handle").
    bool send_ctrl_break() { return GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) != FALSE; }

    // Waits until the screen satisfies `holds`; fails with the screen when the deadline passes
    // or the program ends first.
    Screen expect(const std::string& what, const std::function<bool(const Screen&)>& holds) {
        const auto start = Clock::now();
        for (;;) {
            const Screen screen = console_.read();
            // The screen is tested before the process and the deadline, so a condition already met
            // passes even if the program has ended, and at least one look is taken however slow
            // the machine is. The snapshot that passed is returned, so a caller can go on testing
            // the same screen.
            if (holds(screen)) {
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                        .count();
                note("ok   " + what + " (" + std::to_string(ms) + " ms)");
                ++passed;
                return screen;
            }
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) {
                DWORD code = 0;
                GetExitCodeProcess(process_.hProcess, &code);
                // Read afresh, since the program may have drawn its last words after the snapshot
                // above was taken.
                throw StepFailed{what + ": the program ended first, exit code " +
                                 std::to_string(code) + "\n" + console_.read().dump()};
            }
            if (Clock::now() - start > step_deadline)
                throw StepFailed{what + ": not seen within the deadline\n" + screen.dump()};
            Sleep(20);
        }
    }
    Screen expect_text(std::string_view text) {
        return expect("shows \"" + std::string(text) + "\"",
                      [&](const Screen& s) { return s.shows(text); });
    }

    // Answers "Hit any key to return to system": keys typed before its short pause ends are
    // thrown away, so a key goes in every half second until the program ends.
    void answer_key_wait(DWORD want) {
        const auto start = Clock::now();
        // One key goes in at once, then another after each 500 ms in which the program has not
        // ended. The loop stops early when it ends.
        do {
            console_.type("x");
            if (WaitForSingleObject(process_.hProcess, 500) == WAIT_OBJECT_0) break;
        } while (Clock::now() - start < step_deadline);
        // Reached when the loop runs out of time too. expect_exit then waits for a deadline of its
        // own and reports the failure, so a program that hangs costs about 40 s here.
        expect_exit(want);
    }

    // Keys until the screen satisfies `holds` (a key wait that comes after a pause).
    void answer_key_wait_until(const std::function<bool(const Screen&)>& holds) {
        const auto start = Clock::now();
        // Looks before typing, so no key is sent once the screen is right. Keys sent just before
        // that may still be unread, and a caller that goes on typing has to allow for them.
        while (!holds(console_.read())) {
            if (Clock::now() - start > step_deadline)
                throw StepFailed{"no key took the program on\n" + console_.read().dump()};
            console_.type("x");
            Sleep(200);
        }
    }

    // Waits for the program's end and checks its exit code.
    void expect_exit(DWORD want) {
        // Returns as soon as the program ends; 20 s are 20000 ms. An exit code other than `want`
        // fails the step just as a timeout does.
        const DWORD waited = WaitForSingleObject(
            process_.hProcess,
            static_cast<DWORD>(std::chrono::milliseconds(step_deadline).count()));
        if (waited != WAIT_OBJECT_0)
            throw StepFailed{"the program did not end within the deadline\n" +
                             console_.read().dump()};
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        if (code != want) {
            throw StepFailed{"exit code " + std::to_string(code) + ", not " + std::to_string(want) +
                             "\n" + console_.read().dump()};
        }
        note("ok   exit code " + std::to_string(want));
        ++passed;
    }

  private:
    const Console& console_;
    PROCESS_INFORMATION process_{};
};

// Tests something known now, without waiting; use Program::expect for what the program has yet to
// draw. A false condition ends the whole walk.
void check(bool holds, const std::string& what) {
    if (!holds) throw StepFailed{what};
    note("ok   " + what);
    ++passed;
}

// Time and date are matched by shape, since they differ from run to run, and the gaps may be one
// blank or more. The whole footer has to stand in one row.
const std::regex footer(
    R"( Time: \d\d:\d\d:\d\d +Please press any key to continue\. +Date: \d\d-\d\d-\d\d\d\d)");

bool has_footer(const Screen& s) {
    for (int r = 1; r <= rows; ++r)
        if (std::regex_search(s.row(r), footer)) return true;
    return false;
}

// The topmost prompt, or an empty string if there is none. After a refused answer two prompts
// stand on the screen and this still gives the older one, so those steps search for the prompt
// with its answer and count rows from there.
std::string answer_row(const Screen& s) {
    const int r = s.find("Your answer is");
    return r ? s.row(r) : std::string();
}

// What is typed starts at column 46, right behind the two closing blanks. While nothing is typed,
// Screen::row drops those blanks, so an empty entry line is compared with prompt.substr(0,
// prompt.size() - 2).
const std::string prompt = "                             Your answer is  ";

// Windows paths, already through windows_path. `work` is where the programs run and gets the stub
// as QAVMAIN.EXE; `empty` is a folder inside it into which the driver copies nothing. wmain fills
// the members by position, so their order counts.
struct Paths {
    std::wstring lubes, words, stub, work, empty;
};

void lubricants_walk(const Console& console, const Paths& paths) {
    note("-- QAVLUBES: opening pages, an article, the entry line, refusals, the hand-over");
    // Taken before the program starts, to be compared with the mode that the program started at
    // the hand-over writes down.
    const DWORD mode_before = console.input_mode();
    console.clear();
    Program lubes(console, paths.lubes, L"first \"second arg\"", paths.work);
    lubes.expect("the banner page with its footer", [](const Screen& s) {
        return s.shows("Welcome to QAV's Papertrove") && has_footer(s);
    });
    Screen s = lubes.expect("light grey on black, cursor hidden", [](const Screen& s) {
        return s.attribute(s.find("Welcome"), 30) == 0x07 && !s.cursor_info.bVisible;
    });
    console.type("x");
    lubes.expect_text("If you find this magazine useful, please help to keep it");
    console.type(" ");
    lubes.expect_text("This section is only a small part of QAV's Papertrove,");
    console.key(VK_F1, 0x3B, 0);  // an extended key is a key too
    s = lubes.expect("the lubricants menu at the prompt", [](const Screen& s) {
        return s.shows("Oxbree MENU") && s.shows("30. Exit to DOS") &&
               answer_row(s) == prompt.substr(0, prompt.size() - 2);
    });
    s = lubes.expect("the entry line's underline cursor behind the prompt", [](const Screen& s) {
        // dwSize is the percentage of the cell that the cursor fills. Below 25 is taken as an
        // underline, 40 or more as a block, and sizes in between pass as neither.
        return s.cursor_info.bVisible && s.cursor_info.dwSize < 25 && s.cursor_column() == 46 &&
               s.cursor_row() == s.find("Your answer is");
    });

    console.type("3\r");
    lubes.expect("the Grease article, cursor hidden", [](const Screen& s) {
        return s.shows("Grease is oil held in place by a thickener,") && has_footer(s) &&
               !s.cursor_info.bVisible;
    });
    console.type("x");
    lubes.expect_text("Never mix two kinds of grease in the same bearing.");
    console.type("x");
    lubes.expect_text("Oxbree MENU");

    // The entry line's keys, each seen on the screen.
    console.type("45");
    lubes.expect("typed 45", [](const Screen& s) { return answer_row(s) == prompt + "45"; });
    // ENHANCED_KEY marks the separate Home, Del, Ins and End keys; the numeric keypad's keys share
    // their scan codes and come without it. Home goes back to the 4 of "45" and Del takes it away,
    // which leaves "5".
    console.key(VK_HOME, 0x47, 0, ENHANCED_KEY);
    console.key(VK_DELETE, 0x53, 0, ENHANCED_KEY);
    lubes.expect("Home, Del: 5", [](const Screen& s) { return answer_row(s) == prompt + "5"; });
    console.key(VK_INSERT, 0x52, 0, ENHANCED_KEY);
    lubes.expect("Ins: the block cursor of insert mode", [](const Screen& s) {
        return s.cursor_info.bVisible && s.cursor_info.dwSize >= 40;
    });
    // Tells insert from overwrite: the cursor stands on the 5, so inserting gives "15", where
    // overwriting would give "1".
    console.type("1");
    lubes.expect("1 inserted: 15", [](const Screen& s) { return answer_row(s) == prompt + "15"; });
    // End goes behind "15" and Backspace removes the 5. One character is left, so the cursor
    // stands at column 46 + 1 = 47.
    console.key(VK_END, 0x4F, 0, ENHANCED_KEY);
    console.key(VK_BACK, 0x0E, L'\b');
    lubes.expect("End, Backspace: 1, overwrite mode again", [](const Screen& s) {
        return answer_row(s) == prompt + "1" && s.cursor_info.dwSize < 25 &&
               s.cursor_column() == 47;
    });
    // With Ctrl held, a letter's character is its ASCII code less 64: 'T' is 84, so 20. The scan
    // code 0x14 is also 20, but by chance: T is the fifth key from 0x10.
    console.key('T', 0x14, 20, LEFT_CTRL_PRESSED);
    lubes.expect("Ctrl+T: the key labels on row 25", [](const Screen& s) {
        const std::string labels = s.row(25);
        // Trailing blanks are dropped, so a length of 74 means that the last label ends in column
        // 74: " 10" starts at offset 71 and fills columns 72 to 74.
        return labels.size() == 74 && labels.substr(0, 2) == "1 " && labels.substr(71) == " 10";
    });
    console.key('T', 0x14, 20, LEFT_CTRL_PRESSED);
    lubes.expect("Ctrl+T again: row 25 blank", [](const Screen& s) { return s.row(25).empty(); });
    console.key(VK_ESCAPE, 0x01, 27);
    lubes.expect("Esc: the line cleared", [](const Screen& s) {
        return answer_row(s) == prompt.substr(0, prompt.size() - 2) && s.cursor_column() == 46;
    });

    // Refused answers: asked again.
    console.type("abc\r");
    lubes.expect("abc refused with Redo from start", [](const Screen& s) {
        // The search includes the answer, to find the prompt it was typed at. From there the rows
        // are counted: a blank one, the message, the new prompt. `r &&` comes first, because
        // without a match the rows counted from 0 would be the wrong ones.
        const int r = s.find("Your answer is  abc");
        return r && s.row(r + 1).empty() && s.row(r + 2) == "Redo from start" &&
               s.row(r + 3) == prompt.substr(0, prompt.size() - 2);
    });
    console.type("40000\r");
    lubes.expect("40000 refused with Overflow", [](const Screen& s) {
        // The refused "abc" may still stand higher up, so the digits in the search text pick the
        // right prompt. Overflow takes one row more than the refusal before it, which moves "Redo
        // from start" to r + 3.
        const int r = s.find("Your answer is  40000");
        return r && s.row(r + 2) == "Overflow" && s.row(r + 3) == "Redo from start";
    });

    // The hand-over: QAVMAIN.EXE (the stub) takes over and its exit code is ours.
    console.type("29\r");
    lubes.expect_exit(7);
    std::string note_text;
    // wmain deletes this file before the walks, so what is read here was written during this run.
    // If it is missing, note_text stays empty and the checks below fail. Text mode turns CR LF
    // into LF, so the mode line's closing \n matches either way.
    if (FILE* f = _wfopen((paths.work + L"\\handover.txt").c_str(), L"r")) {
        char buffer[1024];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        note_text.assign(buffer, n);
        std::fclose(f);
    }
    note("     the started program noted: " + note_text);
    check(note_text.find("QAVMAIN.EXE\" first \"second arg\"") != std::string::npos,
          "the started program got our arguments as they were given");
    char mode_text[32];
    // The closing \n makes the number match whole: without it, mode 1f would also be found in
    // "input mode 1f7".
    std::snprintf(mode_text, sizeof mode_text, "input mode %lx\n",
                  static_cast<unsigned long>(mode_before));
    check(note_text.find(mode_text) != std::string::npos,
          "the console's input mode was given back before the hand-over");
    check(note_text.find(" shown") != std::string::npos,
          "the cursor was shown again before the hand-over");
}

void lubricants_missing_program(const Console& console, const Paths& paths) {
    note("-- QAVLUBES: a program that is not there");
    console.clear();
    // Started in the folder without QAVMAIN.EXE, where lubricants_walk uses paths.work, which has
    // it.
    Program lubes(console, paths.lubes, L"", paths.empty);
    lubes.expect_text("Welcome to QAV's Papertrove");
    console.type("x");
    lubes.expect_text("If you find this magazine useful");
    console.type("x");
    lubes.expect_text("This section is only a small part");
    console.type("x");
    lubes.expect_text("Oxbree MENU");
    console.type("6\r");
    lubes.expect("File not found, then the key wait", [](const Screen& s) {
        // The search text ends in a blank, and rows lose their trailing blanks, so this matches
        // only if an address is printed behind it.
        const int r = s.find("File not found in module QAVLUBES at address ");
        return r && s.row(r + 2) == "Hit any key to return to system";
    });
    lubes.answer_key_wait(1);
}

void wordplay_walk(const Console& console, const Paths& paths) {
    note("-- QAVWORDS: the menu, Screen Colors 2, the exit entry, the console given back");
    // The mode, the cursor and the colours are noted before the program starts and compared after
    // it has ended; taken any later, they could already be the program's own.
    const DWORD mode_before = console.input_mode();
    const CONSOLE_CURSOR_INFO cursor_before = console.cursor_info();
    const std::vector<COLORREF> colours_before = console.colour_table();
    console.clear();
    Program words(console, paths.words, L"", paths.work);
    words.expect("the Lexplay menu at the prompt", [](const Screen& s) {
        return s.shows("Lexplay MENU") && s.shows("Your answer is");
    });
    const std::vector<COLORREF> colours = console.colour_table();
    // An unchanged table is taken as a console that cannot change it, as is an empty one. The step
    // is then noted with "--" and not counted as passed.
    if (colours.empty() || colours == colours_before) {
        note("--   the console keeps no colour table of its own here; not checked");
    } else {
        // A COLORREF is 0x00BBGGRR, blue first: 0xAA0000 is blue at AA, and 0x0055AA is red AA
        // with green 55, which is brown.
        check(colours[1] == 0xAA0000 && colours[6] == 0x0055AA && colours[9] == 0xFF5555,
              "the PC's colours in the colour table (blue AA0000, brown 0055AA)");
    }
    console.type("28\r");
    words.expect_text("Screen Colors MENU");
    console.type("2\r");
    words.expect("Color 0, 1: black on blue in every cell", [](const Screen& s) {
        if (!s.shows("Screen Colors MENU")) return false;
        // Rows 1 to 24 are tested in every column, row 25 in its first column. One cell in another
        // colour makes the poll go round again.
        for (int r = 1; r <= 24; ++r)
            for (int c = 1; c <= columns; ++c)
                if (s.attribute(r, c) != 0x10) return false;
        return s.attribute(25, 1) == 0x10;
    });
    console.type("6\r");
    words.expect("Color 7, 0: light grey on black again", [](const Screen& s) {
        // shows is tested first, so that find cannot hand a row of 0 to attribute.
        return s.shows("Screen Colors MENU") && s.attribute(1, 1) == 0x07 &&
               s.attribute(s.find("Screen Colors MENU"), 50) == 0x07;
    });
    console.type("30\r");
    words.expect_exit(0);
    // Read after expect_exit has returned, so this is what the program left behind, not a screen
    // it is still drawing.
    const Screen last = console.read();
    check(last.shows("Screen Colors MENU"), "the last screen stays in place");
    check(console.input_mode() == mode_before, "the input mode given back");
    const CONSOLE_CURSOR_INFO cursor_after = console.cursor_info();
    check(cursor_after.bVisible == cursor_before.bVisible &&
              cursor_after.dwSize == cursor_before.dwSize,
          "the cursor's shape and visibility given back");
    check(console.colour_table() == colours_before, "the colour table given back");
}

void wordplay_break(const Console& console, const Paths& paths) {
    note("-- QAVWORDS: Ctrl+C in the entry line");
    console.clear();
    Program words(console, paths.words, L"", paths.work);
    words.expect_text("Lexplay MENU");
    console.type("12");
    words.expect("typed 12", [](const Screen& s) { return answer_row(s) == prompt + "12"; });
    // Ctrl+C sent as a key record, with character 3 ('C' is 67, less 64). wordplay_ctrl_break
    // covers the break that comes as a signal.
    console.key('C', 0x2E, 3, LEFT_CTRL_PRESSED);
    words.expect("*Break*, then the key wait", [](const Screen& s) {
        const int r = s.find("Your answer is  12*Break*");
        return r && s.row(r + 1) == "Hit any key to return to system";
    });
    words.answer_key_wait(0);
}

void wordplay_ctrl_break(const Console& console, const Paths& paths) {
    note("-- QAVWORDS: Ctrl+Break at a page's key wait is nothing, in the entry line a break");
    console.clear();
    Program words(console, paths.words, L"", paths.work);
    words.expect_text("Lexplay MENU");
    console.type("1\r");
    words.expect("the homonyms' first page", has_footer);
    const auto text = [](const Screen& s) {
        std::string all;
        for (int r = 1; r <= rows; ++r) all += s.row(r) + "\n";
        return all;
    };
    // The page before the signal, all 25 rows as one string, so that a change anywhere on the
    // screen is seen in the comparison below.
    const std::string page = text(console.read());
    // Where the signal cannot be sent, the walk ends here without counting as failed, and the
    // destructor of `words` ends the program, which still shows its page.
    if (!words.send_ctrl_break()) {
        note("--   this console cannot send Ctrl+Break (error " + std::to_string(GetLastError()) +
             "); not checked here");
        return;
    }
    Sleep(300);  // time for a wrongly taken key to turn the page
    check(text(console.read()) == page,
          "Ctrl+Break at a page's key wait is dropped: the page stays");
    words.answer_key_wait_until([](const Screen& s) { return s.shows("Lexplay MENU"); });
    // Time for the program to read keys that were still waiting when the menu came up. They would
    // land in the entry line, which the Esc below then clears.
    Sleep(300);
    console.key(VK_ESCAPE, 0x01, 27);  // a key that came after the last page, if any, is gone
    words.expect("the menu's empty entry line", [](const Screen& s) {
        return answer_row(s) == prompt.substr(0, prompt.size() - 2);
    });
    console.type("34");
    words.expect("typed 34", [](const Screen& s) { return answer_row(s) == prompt + "34"; });
    check(words.send_ctrl_break(), "Ctrl+Break sent");
    words.expect("Ctrl+Break: *Break*, then the key wait", [](const Screen& s) {
        const int r = s.find("Your answer is  34*Break*");
        return r && s.row(r + 1) == "Hit any key to return to system";
    });
    words.answer_key_wait(0);
}

// The mouse: a click on an entry types its number and Enter, at a footer it is any key, a
// double click acts once, and what is no click (another button, a move, the wheel, a click
// beside the entries) types nothing.
void wordplay_pointer(const Console& console, const Paths& paths) {
    note("-- QAVWORDS: clicks on entries and footers, mouse records that are no click");
    console.clear();
    Program words(console, paths.words, L"", paths.work);
    Screen s = words.expect_text("Lexplay MENU");
    // The rows are looked up instead of being fixed numbers, so the clicks below follow the
    // entries if the menu moves.
    const int homonyms = s.find(" 1. Homnyms");
    const int exit_row = s.find("30. Exit to DOS");
    check(homonyms != 0 && exit_row != 0, "the menu's entries found");
    const auto empty_answer = [](const Screen& s) {
        return s.shows("Lexplay MENU") && answer_row(s) == prompt.substr(0, prompt.size() - 2);
    };
    // Five things that must not count as a click: the right button pressed and let go; the left
    // button pressed on the entry, dragged and let go three rows lower; the wheel; and, in the
    // last line, a proper click at column 40, beside the entry.
    console.mouse(homonyms, 6, RIGHTMOST_BUTTON_PRESSED, 0);
    console.mouse(homonyms, 6, 0, 0);
    console.mouse(homonyms, 6, FROM_LEFT_1ST_BUTTON_PRESSED, 0);
    console.mouse(homonyms + 1, 6, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED);
    console.mouse(homonyms + 3, 6, 0, 0);  // a drag off the entry
    console.mouse(homonyms, 6, 0, MOUSE_WHEELED);
    console.click(homonyms, 40);  // beside the entry
    // That nothing happens cannot be polled for: expect would pass at its first look, before a
    // wrongly taken click had shown. So the walk waits, then looks once.
    Sleep(700);
    check(empty_answer(console.read()), "no click, nothing typed");
    console.click(homonyms, 6);
    s = words.expect("a click on \"1. Homnyms\": its page", [](const Screen& s) {
        return s.shows("Homynyms (Words that sound the same)") && has_footer(s);
    });
    const auto text = [](const Screen& s) {
        std::string all;
        for (int r = 1; r <= rows; ++r) all += s.row(r) + "\n";
        return all;
    };
    const std::string page = text(s);
    Sleep(700);
    console.click(3, 3, false);
    console.click(3, 3, true);  // a double click at the footer
    // Passes at the first page that differs from the one clicked. That alone would not show a
    // second turn, so the page is read again, and it must be the same 700 ms later.
    words.expect("a double click at the footer turns one page",
                 [&](const Screen& s) { return text(s) != page && has_footer(s); });
    const std::string second = text(console.read());
    Sleep(700);
    check(text(console.read()) == second, "and only one");
    words.answer_key_wait_until([](const Screen& s) { return s.shows("Lexplay MENU"); });
    Sleep(700);
    // Column 60 lies on the exit entry, in the right half of the menu. The click alone has to end
    // the program, since no Enter is typed.
    console.click(exit_row, 60);
    words.expect_exit(0);
}

// In a window smaller than the screen: the notice, and no screen drawn behind it.
void too_small(const Console& console, const Paths& paths) {
    note("-- QAVLUBES in a window smaller than 80 x 25");
    console.clear();
    Program lubes(console, paths.lubes, L"", paths.work);
    const auto notice_only = [](const Screen& s) {
        if (s.row(1) != "Please make this window at least 80 x 25.") return false;
        // Only the rows the window really has are tested. Top and Bottom are both inclusive, so a
        // window from 0 to 19 has 20 rows and rows 2 to 20 must be blank.
        for (int r = 2; r <= s.window.Bottom - s.window.Top + 1 && r <= rows; ++r)
            if (!s.row(r).empty()) return false;
        return !s.cursor_info.bVisible;
    };
    lubes.expect("the notice alone, the cursor hidden", notice_only);
    console.type("xyz");
    // As in wordplay_pointer, time for a wrong reaction to show. The program is still running at
    // the end of this walk, and the destructor of `lubes` ends it.
    Sleep(300);
    check(notice_only(console.read()), "keys typed at the notice draw nothing");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6 && !(argc == 7 && std::wstring_view(argv[6]) == L"small")) {
        std::fprintf(stderr, "usage: qav_console_driver LOG QAVLUBES QAVWORDS STUB WORK [small]\n");
        return 2;
    }
    const bool small_window = argc == 7;
    auto narrow = [](const wchar_t* text) {
        // A length of -1 means "up to the terminating zero", and the size returned counts that
        // zero. pop_back takes it off again, or it would end up inside the paths.
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
        out.pop_back();
        return out;
    };
    if (FILE* f = _wfopen(windows_path(narrow(argv[1])).c_str(), L"w")) log_file = f;
    Paths paths{windows_path(narrow(argv[2])),
                windows_path(narrow(argv[3])),
                windows_path(narrow(argv[4])),
                windows_path(narrow(argv[5])),
                {}};
    paths.empty = paths.work + L"\\empty";
    // Fails harmlessly when the folder is there from an earlier run. The work folder comes first,
    // since CreateDirectoryW makes one level at a time and `empty` lies inside it.
    CreateDirectoryW(paths.work.c_str(), nullptr);
    CreateDirectoryW(paths.empty.c_str(), nullptr);
    // A note from an earlier run would otherwise let the hand-over checks pass without a
    // hand-over.
    DeleteFileW((paths.work + L"\\handover.txt").c_str());
    // FALSE replaces a copy left from an earlier run. Without the stub the hand-over cannot be
    // tested, so the driver stops here with 1 before any walk.
    if (!CopyFileW(paths.stub.c_str(), (paths.work + L"\\QAVMAIN.EXE").c_str(), FALSE)) {
        note("FAILED cannot copy the stub program: error " + std::to_string(GetLastError()));
        return 1;
    }
    // The programs' Ctrl+C is a key, and the Ctrl+Break sent to them is not ours to act on.
    SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);

    int failed = 0;
    try {
        // Made inside the outer try, because its constructor throws StepFailed when there is no
        // console; no walk is run then.
        const Console console;
        const auto start = Clock::now();
        using Walk = void (*)(const Console&, const Paths&);
        const std::vector<Walk> walks =
            small_window
                ? std::vector<Walk>{too_small}
                : std::vector<Walk>{lubricants_walk, lubricants_missing_program, wordplay_walk,
                                    wordplay_break,  wordplay_ctrl_break,        wordplay_pointer};
        for (Walk walk : walks) {
            try {
                // Each walk clears the console and starts its own program, so a failed one is
                // noted and the next still runs. By the time the handler is entered, the walk's
                // Program has been destroyed and its process told to end.
                walk(console, paths);
            } catch (const StepFailed& failure) {
                note("FAILED " + failure.what);
                ++failed;
            }
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() /
            1000.0;
        char summary[96];
        // `passed` includes the steps a failed walk got through before it failed, so a high count
        // alone does not mean success. The exit code follows `failed`.
        std::snprintf(summary, sizeof summary,
                      "console walk: %d checks passed, %d walks failed, %.1f s", passed, failed,
                      seconds);
        note(summary);
    } catch (const StepFailed& failure) {
        note("FAILED " + failure.what);
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
