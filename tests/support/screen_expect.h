#pragma once

// Expected screens and transcripts of the built programs: what a page or a menu prints, which
// rows of it stay in the 24-row viewport, and how a row is matched (quoted text exactly,
// editorial text by its layout only, a footer by its form and today's date).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace qav::testing {

using namespace std::chrono_literals;

// What one screen row or one transcript line must hold. Editorial text is pinned by its layout
// only (leading blanks and length), so rewording it does not break these tests.
struct Line {
    enum Kind { exact, shape, footer } kind = exact;
    std::string text;
    int lead = 0;
    int length = 0;
};
inline Line text(std::string s) {
    return {Line::exact, std::move(s), 0, 0};
}
inline Line shape(int lead, int length) {
    return {Line::shape, "", lead, length};
}
inline const Line blank = text("");
inline const Line footer{Line::footer, "", 0, 0};
using Lines = std::vector<Line>;

inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

inline std::string date_at(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    char out[16];
    std::strftime(out, sizeof out, "%m-%d-%Y", &local);
    return out;
}

inline bool matches(const Line& line, const std::string& actual_text) {
    const std::string actual = trimmed(actual_text);
    switch (line.kind) {
        case Line::exact:
            return actual == trimmed(line.text);
        case Line::shape:
            return static_cast<int>(actual.size()) == line.length &&
                   static_cast<int>(actual.find_first_not_of(' ')) == line.lead;
        case Line::footer: {
            static const std::regex form(
                R"( Time: ([01]\d|2[0-3]):[0-5]\d:[0-5]\d       Please press any key to continue\.)"
                R"(      Date: (\d\d-\d\d-\d{4}))");
            std::smatch m;
            if (!std::regex_match(actual, m, form)) return false;
            // Today's date; a minute's grace for a footer printed just before midnight.
            const auto now = std::chrono::system_clock::now();
            return m[2] == date_at(now) || m[2] == date_at(now - 1min);
        }
    }
    return false;
}

inline const std::string answer_prompt = std::string(29, ' ') + "Your answer is  ";

// What the program prints for a page, and for a menu up to its prompt.
inline Lines page(const Lines& lines) {
    Lines out(15, blank);
    out.insert(out.end(), lines.begin(), lines.end());
    out.push_back(blank);
    out.push_back(footer);
    return out;
}
inline Lines menu(const Lines& lines) {
    Lines out(15, blank);
    out.insert(out.end(), lines.begin(), lines.end());
    for (const char* l : {"", "                   Please press the number for what you",
                          "                   want information on and press ENTER.", ""})
        out.push_back(text(l));
    return out;
}
inline Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The screen after printing `printed` from a cleared screen: the 24-row viewport keeps the last
// lines, and the row the cursor ends on (below the last line when it was ended) is blank.
struct Screen {
    Lines rows;
    enum Cursor { hidden, at_entry, shown } cursor = hidden;
};
inline Screen after(const Lines& printed, bool last_line_ended, Screen::Cursor cursor) {
    const std::size_t keep = last_line_ended ? 23 : 24;
    const std::size_t from = printed.size() > keep ? printed.size() - keep : 0;
    Screen s{Lines(printed.begin() + static_cast<long>(from), printed.end()), cursor};
    s.rows.resize(25, blank);
    return s;
}
inline Screen at_footer(const Lines& page_lines) {
    return after(page(page_lines), true, Screen::hidden);
}
inline Screen at_prompt(const Lines& printed) {
    return after(printed + Lines{text(answer_prompt)}, false, Screen::at_entry);
}

// The first row where the terminal differs from `screen`, or empty.
inline std::string difference(const PtyTerminal& t, const Screen& screen) {
    for (int r = 1; r <= static_cast<int>(screen.rows.size()); ++r)
        if (!matches(screen.rows[static_cast<std::size_t>(r - 1)], t.row(r)))
            return "row " + std::to_string(r) + ": \"" + t.row(r) + "\"";
    if (screen.cursor == Screen::hidden && t.cursor_visible()) return "cursor visible";
    if (screen.cursor != Screen::hidden && !t.cursor_visible()) return "cursor hidden";
    if (screen.cursor == Screen::at_entry && (t.cursor_row() != 24 || t.cursor_column() != 46))
        return "cursor at " + std::to_string(t.cursor_row()) + "," +
               std::to_string(t.cursor_column());
    return "";
}

inline std::string colour_difference(const PtyTerminal& t, int fg, int bg) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            if (t.foreground(r, c) != fg || t.background(r, c) != bg)
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
                       std::to_string(t.foreground(r, c)) + " on " +
                       std::to_string(t.background(r, c));
    return "";
}

inline ::testing::AssertionResult shows(PtyTerminal& t, const Screen& screen) {
    if (t.wait_until([&] { return difference(t, screen).empty(); }, 3s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference(t, screen) << "\nscreen:\n"
                                         << t.screen_text();
}

// A built program run through the shell with its input from printf and its output in a file, in
// a fresh directory of its own so that no program to hand over to is found there. The directory
// goes with this object.
class RedirectedRun {
  public:
    RedirectedRun() = default;
    RedirectedRun(const RedirectedRun&) = delete;
    RedirectedRun& operator=(const RedirectedRun&) = delete;
    ~RedirectedRun() { remove_directory(); }

    // `keys` is a printf format, \r for Enter. The exit code, or -1.
    int run(const char* program, const std::string& keys) {
        remove_directory();
        output_.clear();
        char pattern[] = "/tmp/qav_run_XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return -1;
        directory_ = pattern;
        const std::string command = "cd '" + directory_ + "' && printf '" + keys +
                                    "' | timeout 10 '" + program + "' > out.txt";
        const int status = std::system(command.c_str());
        std::ifstream in(directory_ + "/out.txt", std::ios::binary);
        output_.assign(std::istreambuf_iterator<char>(in), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return output_; }

  private:
    void remove_directory() {
        if (directory_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        directory_.clear();
    }

    std::string directory_;
    std::string output_;
};

}  // namespace qav::testing
