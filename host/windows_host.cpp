#include "host/windows_host.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/screen/cp437.h"

namespace qav {

namespace {

static_assert(RIGHT_ALT_PRESSED == key_state::right_alt &&
                  LEFT_ALT_PRESSED == key_state::left_alt &&
                  RIGHT_CTRL_PRESSED == key_state::right_ctrl &&
                  LEFT_CTRL_PRESSED == key_state::left_ctrl && SHIFT_PRESSED == key_state::shift &&
                  NUMLOCK_ON == key_state::num_lock && SCROLLLOCK_ON == key_state::scroll_lock &&
                  CAPSLOCK_ON == key_state::caps_lock && ENHANCED_KEY == key_state::enhanced,
              "key records' control states are passed on as they are");
static_assert(VK_CANCEL == virtual_key::cancel && VK_MENU == virtual_key::menu &&
                  VK_PACKET == virtual_key::packet,
              "key records' virtual keys are passed on as they are");

// What Windows gives a process that a console event ended.
constexpr UINT ended_by_console_event = 0xC000013A;

constexpr std::string_view too_small_notice = "Please make this window at least 80 x 25.";

// The share of the cell the cursor fills: the bottom line for overwrite, half for insert.
constexpr DWORD underline_size = 12;
constexpr DWORD block_size = 50;

std::atomic<WindowsHost*> event_host{nullptr};

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

// This process's command line with its program name replaced by `program`: the arguments
// exactly as they were given.
std::wstring command_line_for(const std::wstring& program) {
    std::wstring_view line = GetCommandLineW();
    std::size_t end = 0;
    if (!line.empty() && line.front() == L'"') {
        end = line.find(L'"', 1);
        end = end == std::wstring_view::npos ? line.size() : end + 1;
    } else {
        while (end < line.size() && line[end] != L' ' && line[end] != L'\t') ++end;
    }
    return L"\"" + program + L"\"" + std::wstring(line.substr(end));
}

SMALL_RECT window_of(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return SMALL_RECT{0, 0, 79, 24};
    return info.srWindow;
}

int width_of(const SMALL_RECT& r) {
    return r.Right - r.Left + 1;
}
int height_of(const SMALL_RECT& r) {
    return r.Bottom - r.Top + 1;
}

// Where the console allows it, a window smaller than the screen is made 80 x 25, its buffer
// grown to hold it; a larger one is left as the reader has it.
void fit_window(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return;
    const SMALL_RECT w = info.srWindow;
    if (width_of(w) >= screen_columns && height_of(w) >= screen_rows) return;
    const COORD largest = GetLargestConsoleWindowSize(output);
    if (largest.X < screen_columns || largest.Y < screen_rows) return;
    const COORD buffer{std::max<SHORT>(info.dwSize.X, static_cast<SHORT>(w.Left + screen_columns)),
                       std::max<SHORT>(info.dwSize.Y, static_cast<SHORT>(w.Top + screen_rows))};
    if (buffer.X != info.dwSize.X || buffer.Y != info.dwSize.Y)
        SetConsoleScreenBufferSize(output, buffer);
    const SMALL_RECT wanted{w.Left, w.Top, static_cast<SHORT>(w.Left + screen_columns - 1),
                            static_cast<SHORT>(w.Top + screen_rows - 1)};
    SetConsoleWindowInfo(output, TRUE, &wanted);
}

}  // namespace

WindowsHost::WindowsHost()
    : input_(GetStdHandle(STD_INPUT_HANDLE)),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      input_console_(is_console(input_)),
      output_console_(is_console(output_)) {
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (output_console_) fit_window(output_);
    modes_ = std::make_unique<ConsoleModes>(input_console_ ? input_ : nullptr,
                                            output_console_ ? output_ : nullptr);
    event_host.store(this);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    if (output_console_) {
        window_ = window_of(output_);
        fits_ = width_of(window_) >= screen_columns && height_of(window_) >= screen_rows;
        origin_ = COORD{window_.Left, window_.Top};
        if (!fits_) draw_notice();
    }
}

WindowsHost::~WindowsHost() {
    restore_terminal();
    SetConsoleCtrlHandler(on_console_event, FALSE);
    event_host.store(nullptr);
    if (wake_) CloseHandle(wake_);
}

// On the console's own thread. Ctrl+C is a key (processed input is off); Ctrl+Break becomes
// a key too. Closing the window, logging off and shutting down end the program, with the
// console given back first.
BOOL WINAPI WindowsHost::on_console_event(DWORD event) {
    WindowsHost* host = event_host.load();
    if (!host) return FALSE;
    switch (event) {
        case CTRL_C_EVENT:
            return TRUE;  // only another program sends one now
        case CTRL_BREAK_EVENT:
            if (!host->handed_over_.load()) {
                ++host->breaks_;
                SetEvent(host->wake_);
            }
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (host->handed_over_.load()) return FALSE;  // the started program answers it
            host->restore_terminal();
            TerminateProcess(GetCurrentProcess(), ended_by_console_event);
            return TRUE;
        default:
            return FALSE;
    }
}

void WindowsHost::write_output(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 16));
        if (!WriteFile(output_, bytes.data(), chunk, &written, nullptr) || written == 0) {
            // Nobody reads our output any more: end quietly, with the console given back.
            restore_terminal();
            ExitProcess(1);
        }
        bytes.remove_prefix(written);
    }
}

ReadStatus WindowsHost::read_input(std::string& into, std::size_t max) {
    if (!held_input_.empty()) {
        const std::size_t n = std::min(max, held_input_.size());
        into.append(held_input_, 0, n);
        held_input_.erase(0, n);
        return ReadStatus::Data;
    }
    if (input_ended_ || max == 0)
        return input_ended_ ? ReadStatus::EndOfInput : ReadStatus::Nothing;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(max, 4096));
    if (GetFileType(input_) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                input_ended_ = true;  // the writer has gone and nothing is left
                return ReadStatus::EndOfInput;
            }
            // A pipe that cannot be peeked at (wine's from a Unix shell): the wait reads it.
            return ReadStatus::Nothing;
        }
        if (available == 0) return ReadStatus::Nothing;
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(input_, buffer, std::min<DWORD>(want, sizeof buffer), &got, nullptr) ||
        got == 0) {
        input_ended_ = true;
        return ReadStatus::EndOfInput;
    }
    into.append(buffer, got);
    return ReadStatus::Data;
}

void WindowsHost::read_records() {
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
        INPUT_RECORD records[64];
        DWORD got = 0;
        if (!ReadConsoleInputW(input_, records, std::min<DWORD>(waiting, 64), &got) || got == 0)
            return;
        for (DWORD i = 0; i < got; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
                KeyRecord record;
                record.key_down = k.bKeyDown != FALSE;
                record.repeat_count = k.wRepeatCount;
                record.virtual_key = k.wVirtualKeyCode;
                record.scan_code = k.wVirtualScanCode;
                record.character = static_cast<char16_t>(k.uChar.UnicodeChar);
                record.control_state = k.dwControlKeyState;
                decoder_.feed(record);
            } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                check_window();
            }
        }
    }
}

Key WindowsHost::take_key() {
    if (!input_console_) return {};
    read_records();
    // A Ctrl+Break goes after the keys read before it came.
    if (const std::optional<Key> key = decoder_.next_key()) return *key;
    int breaks = breaks_.load();
    while (breaks > 0 && !breaks_.compare_exchange_weak(breaks, breaks - 1)) {
    }
    return breaks > 0 ? ctrl_break_key : Key{};
}

bool WindowsHost::wait_for_input(int timeout_ms) {
    const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (input_console_) {
        read_records();
        if (output_console_) check_window();
        if (decoder_.empty() && breaks_.load() == 0 && !repaint_) {
            HANDLE handles[2] = {input_, wake_};
            WaitForMultipleObjects(2, handles, FALSE, timeout);
            read_records();
            // A window made lower within a taller buffer sends no event: a key typed at it
            // finds it here, before the key is taken, and is thrown away as typed unseen.
            if (output_console_) check_window();
        }
    } else if (held_input_.empty() && !input_ended_ && timeout_ms < 0 &&
               GetFileType(input_) == FILE_TYPE_PIPE) {
        // A pipe cannot be waited on: wait in a read of its next byte, kept for read_input.
        char byte = 0;
        DWORD got = 0;
        if (ReadFile(input_, &byte, 1, &got, nullptr) && got == 1) {
            held_input_.push_back(byte);
        } else {
            input_ended_ = true;
        }
    } else if (!input_console_ && output_console_) {
        check_window();
    }
    const bool repaint = repaint_;
    repaint_ = false;
    return repaint;
}

void WindowsHost::pause_ms(int milliseconds) {
    Sleep(static_cast<DWORD>(std::max(milliseconds, 0)));
}

TerminalSize WindowsHost::terminal_size() const {
    return TerminalSize{width_of(window_), height_of(window_)};
}

LocalTime WindowsHost::local_time() const {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return LocalTime{now.wYear,
                     now.wMonth,
                     now.wDay,
                     now.wHour,
                     now.wMinute,
                     std::min<int>(now.wSecond, 59),
                     now.wMilliseconds / 10};
}

// The window's size is looked at when the console reports a change and before each wait: a
// window too small for the screen shows the notice, and once it fits again every row is drawn
// anew at its top-left.
void WindowsHost::check_window() {
    if (!output_console_) return;
    std::lock_guard<std::mutex> hold(drawing_);
    if (modes_->given_back()) return;
    const SMALL_RECT now = window_of(output_);
    if (width_of(now) == width_of(window_) && height_of(now) == height_of(window_)) return;
    window_ = now;
    const bool fits = width_of(now) >= screen_columns && height_of(now) >= screen_rows;
    fits_ = fits;
    if (fits) {
        origin_ = COORD{now.Left, now.Top};
        clear_first_ = true;
        repaint_ = true;
    } else {
        draw_notice();
    }
}

void WindowsHost::clear_window() {
    const SMALL_RECT w = window_of(output_);
    for (SHORT row = w.Top; row <= w.Bottom; ++row) {
        DWORD written = 0;
        const COORD start{w.Left, row};
        const DWORD length = static_cast<DWORD>(width_of(w));
        FillConsoleOutputCharacterW(output_, L' ', length, start, &written);
        FillConsoleOutputAttribute(output_, startup_attribute, length, start, &written);
    }
}

void WindowsHost::draw_notice() {
    clear_window();
    const SMALL_RECT w = window_of(output_);
    const std::size_t room = static_cast<std::size_t>(std::max(width_of(w), 0));
    const std::wstring text = wide(too_small_notice.substr(0, room));
    DWORD written = 0;
    WriteConsoleOutputCharacterW(output_, text.data(), static_cast<DWORD>(text.size()),
                                 COORD{w.Left, w.Top}, &written);
    CONSOLE_CURSOR_INFO hidden{underline_size, FALSE};
    SetConsoleCursorInfo(output_, &hidden);
    cursor_ = CursorShape::Hidden;
    clear_first_ = true;
}

COORD WindowsHost::buffer_position(int row, int column) const {
    // Column 81 (a full row) has no cell: the cursor waits on the row's last one.
    return COORD{static_cast<SHORT>(origin_.X + std::min(column, screen_columns) - 1),
                 static_cast<SHORT>(origin_.Y + row - 1)};
}

void WindowsHost::place_cursor(int row, int column, CursorShape shape) {
    cursor_row_ = row;
    cursor_column_ = column;
    if (shape != CursorShape::Hidden)
        SetConsoleCursorPosition(output_, buffer_position(row, column));
    if (shape == cursor_) return;
    CONSOLE_CURSOR_INFO info{shape == CursorShape::Block ? block_size : underline_size,
                             shape != CursorShape::Hidden};
    SetConsoleCursorInfo(output_, &info);
    cursor_ = shape;
}

void WindowsHost::draw_cells(const CellUpdate& update) {
    std::lock_guard<std::mutex> hold(drawing_);
    if (modes_->given_back()) return;
    if (fits_) {
        if (clear_first_) {
            clear_window();
            clear_first_ = false;
        }
        // Each run of changed rows in one call.
        std::vector<CHAR_INFO> cells;
        for (int first = 0; first < screen_rows;) {
            if (!update.changed[first]) {
                ++first;
                continue;
            }
            int last = first;
            while (last + 1 < screen_rows && update.changed[last + 1]) ++last;
            cells.clear();
            for (int i = first * screen_columns; i < (last + 1) * screen_columns; ++i) {
                const Cell& cell = (*update.cells)[i];
                CHAR_INFO info{};
                info.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(cell.character));
                // Bit 7 is blink on the PC but a bright background here, which would be the
                // wrong colour: the console has no blink, so the text stands still.
                info.Attributes = static_cast<WORD>(cell.attribute & 0x7F);
                cells.push_back(info);
            }
            const COORD start = buffer_position(first + 1, 1);
            SMALL_RECT region{start.X, start.Y, static_cast<SHORT>(start.X + screen_columns - 1),
                              static_cast<SHORT>(start.Y + last - first)};
            WriteConsoleOutputW(
                output_, cells.data(),
                COORD{static_cast<SHORT>(screen_columns), static_cast<SHORT>(last - first + 1)},
                COORD{0, 0}, &region);
            first = last + 1;
        }
        place_cursor(update.cursor_row, update.cursor_column, update.cursor);
    }
    for (int i = 0; i < std::min(update.bells, 8); ++i) {
        DWORD written = 0;
        WriteConsoleW(output_, L"\a", 1, &written, nullptr);
    }
}

void WindowsHost::restore_terminal() {
    if (!modes_) return;
    std::lock_guard<std::mutex> hold(drawing_);
    if (output_console_ && fits_) {
        const COORD cursor = buffer_position(cursor_row_, cursor_column_);
        modes_->give_back(&cursor);
    } else {
        modes_->give_back();
    }
}

void WindowsHost::exit_process(int code) {
    restore_terminal();
    ExitProcess(static_cast<UINT>(code));
}

int WindowsHost::exec(const std::string& path) {
    const std::wstring program = wide(path);
    std::wstring command_line = command_line_for(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // From here the started program answers Ctrl+C, Ctrl+Break and the window's closing.
    handed_over_.store(true);
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started)) {
        const DWORD error = GetLastError();
        handed_over_.store(false);
        return static_cast<int>(error);
    }
    CloseHandle(started.hThread);
    // The started program's end is this process's end, with its exit code.
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(started.hProcess, &code)) code = 255;
    ExitProcess(code);
}

std::string WindowsHost::working_directory() const {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring directory(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, directory.data());
    if (length == 0 || length >= size) return {};
    directory.resize(length);
    return narrow(directory);
}

}  // namespace qav
