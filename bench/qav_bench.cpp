// Side-by-side measurements of the two section programs on a terminal: bytes per screen
// change, key-to-frame latency, start-up, memory and idle processor time, set against a naive
// full repaint and an ncurses drawer that shows the same cells. Measured and printed only:
// nothing here passes or fails on a number.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_file.h"
#include "core/cp437.h"
#include "core/frame_writer.h"
#include "core/text_screen.h"
#include "framework/menu.h"
#include "runtime/program_control.h"
#include "sections/lubricants/opening_pages.h"
#include "sections/wordplay/program.h"
#include "sections/wordplay/topics.h"
#include "tests/support/pty_terminal.h"

namespace qav {
const std::string_view module_name = "QAVBENCH";
}

namespace qav::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::PtyTerminal;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Quiet time after the last byte before a screen counts as settled. Transitions are measured
// once, so they can afford a long one; the latency loops run hundreds of keys and also check
// the cells, so a short one is enough there.
constexpr auto transition_quiet = 50ms;
constexpr auto latency_quiet = 15ms;
constexpr int latency_cycles = 100;  // four keys each: 200 entry echoes and 200 recolours
constexpr int homonym_passes = 4;    // 52 page changes each
constexpr int startup_runs = 20;
constexpr auto idle_window = 10s;

// ---- processes --------------------------------------------------------------------------

// PtyTerminal keeps its child's pid to itself; the child is found as the one new child of
// this process.
std::set<pid_t> children() {
    std::set<pid_t> found;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (name.empty() || !std::all_of(name.begin(), name.end(), digit)) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == self) found.insert(static_cast<pid_t>(std::stol(name)));
    }
    ::closedir(proc);
    return found;
}

long status_kb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

struct CpuTime {
    double tick_ms = -1;  // utime + stime, clock-tick resolution
    double run_ms = -1;   // time on a processor from the scheduler, nanosecond resolution
};

CpuTime cpu_time(pid_t pid) {
    CpuTime t;
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos) {
            std::istringstream rest(line.substr(close + 2));
            std::vector<std::string> fields;
            std::string field;
            while (rest >> field) fields.push_back(field);
            // Fields 14 and 15 of the file; the list starts at field 3 (the state).
            if (fields.size() > 12) {
                const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
                t.tick_ms = ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
            }
        }
    }
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    if (schedstat >> ns) t.run_ms = ns / 1e6;
    return t;
}

// A program in a pseudo-terminal, with the moment it was started and its pid.
class Running {
  public:
    Running(const std::string& program, std::vector<std::string> arguments = {},
            std::vector<std::string> environment = {}) {
        before_ = children();
        PtyTerminal::Options options;
        options.arguments = std::move(arguments);
        options.environment = std::move(environment);
        start_ = Clock::now();
        term_ = std::make_unique<PtyTerminal>(program, std::move(options));
    }
    PtyTerminal& term() { return *term_; }
    Clock::time_point start() const { return start_; }
    // Found among the children that were not there before this one started: call it before
    // starting another program.
    pid_t pid() {
        if (pid_ <= 0) {
            for (pid_t p : children())
                if (!before_.contains(p)) pid_ = p;
        }
        return pid_;
    }

  private:
    std::set<pid_t> before_;
    Clock::time_point start_;
    std::unique_ptr<PtyTerminal> term_;
    pid_t pid_ = -1;
};

// ---- screens ------------------------------------------------------------------------------

std::vector<char32_t> decode_utf8(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = length == 1   ? b
                      : length == 2 ? (b & 0x1F)
                      : length == 3 ? (b & 0x0F)
                                    : (b & 0x07);
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            cp = (cp << 6) |
                 (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// What the terminal emulator shows, as a frame of code-page cells.
Frame capture(const PtyTerminal& term) {
    Frame frame;
    for (int row = 1; row <= screen_rows; ++row) {
        const std::vector<char32_t> glyphs = decode_utf8(term.row(row));
        for (int column = 1; column <= screen_columns; ++column) {
            const auto at = static_cast<std::size_t>(column - 1);
            const char32_t glyph = at < glyphs.size() ? glyphs[at] : U' ';
            const std::optional<std::uint8_t> code = unicode_to_cp437(glyph);
            int fg = term.foreground(row, column);
            int bg = term.background(row, column);
            if (fg < 0) fg = 7;  // the emulator's default colours: nothing was set there
            if (bg < 0) bg = 0;
            Cell& cell =
                frame.cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
            cell.character = code ? *code : static_cast<std::uint8_t>('?');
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

bool footer_row(const Frame& frame, int row) {
    constexpr std::string_view time_label = " Time: ";
    for (std::size_t i = 0; i < time_label.size(); ++i) {
        if (frame.cells[static_cast<std::size_t>((row - 1) * screen_columns) + i].character !=
            static_cast<std::uint8_t>(time_label[i]))
            return false;
    }
    return true;
}

// Same cells, except that footer rows may show another time and date: a page shown again a
// few seconds later is the same page.
bool same_screen(const Frame& a, const Frame& b) {
    for (int row = 1; row <= screen_rows; ++row) {
        if (footer_row(a, row) && footer_row(b, row)) continue;
        const auto begin = static_cast<std::size_t>((row - 1) * screen_columns);
        for (std::size_t i = begin; i < begin + screen_columns; ++i)
            if (!(a.cells[i] == b.cells[i])) return false;
    }
    return true;
}

bool same_cells(const Frame& a, const Frame& b) {
    return a.cells == b.cells;
}

bool row_has(const PtyTerminal& term, int row, std::string_view text) {
    return term.row(row).find(text) != std::string::npos;
}

// ---- steps ----------------------------------------------------------------------------------

struct Step {
    std::size_t bytes = 0;
    double first_ms = -1;  // first byte after the key
    double last_ms = -1;   // last byte of the frame
    bool settled = false;  // the screen became what was expected
    std::string output;    // the bytes themselves
};

// Takes output until nothing has come for `quiet` and `ready` holds (checked only when quiet,
// so that checking costs no time in the measurement), or the limit has passed.
Step settle(PtyTerminal& term, Clock::time_point t0, std::size_t bytes_before,
            std::chrono::milliseconds quiet, const std::function<bool()>& ready,
            std::chrono::milliseconds limit = 5000ms) {
    Step step;
    const auto deadline = t0 + limit;
    bool got = false;
    Clock::time_point last = t0;
    for (;;) {
        const std::size_t seen = term.bytes_received();
        const bool more = term.wait_until([&] { return term.bytes_received() != seen; }, quiet);
        const auto now = Clock::now();
        if (more) {
            if (!got) step.first_ms = ms_between(t0, now);
            got = true;
            last = now;
            continue;
        }
        if (got && (!ready || ready())) {
            step.settled = true;
            break;
        }
        if (now >= deadline) break;
    }
    step.bytes = term.bytes_received() - bytes_before;
    step.output = term.raw_output().substr(bytes_before);
    if (got) step.last_ms = ms_between(t0, last);
    return step;
}

Step press(PtyTerminal& term, std::string_view keys, std::chrono::milliseconds quiet,
           const std::function<bool()>& ready) {
    const std::size_t before = term.bytes_received();
    const auto t0 = Clock::now();
    term.send(keys);
    return settle(term, t0, before, quiet, ready);
}

std::function<bool()> shows(const PtyTerminal& term, const Frame& expected) {
    return [&term, &expected] { return same_screen(capture(term), expected); };
}

// ---- 1. bytes per transition --------------------------------------------------------------

const std::string prompt_text = std::string(answer_prompt);
const std::string prompt_trimmed = prompt_text.substr(0, prompt_text.find_last_not_of(' ') + 1);

std::string paste_text() {
    std::string text;
    while (text.size() < 200) text += "1234567890";
    return text;
}

struct Transition {
    std::string name;
    // Compared: one of the five transitions of the total; Extra: compared, shown for
    // completeness; Setup: only the drawer's step to the next program's screen (ours was
    // another program started afresh), not comparable.
    enum class Kind { Compared, Extra, Setup } kind = Kind::Compared;
    Step ours;
    Step ncurses;
    std::size_t full = 0;
    Frame after;
};

struct Transitions {
    std::vector<Transition> rows;
    long lubes_hwm_kb = -1, words_hwm_kb = -1, drawer_hwm_kb = -1;
    std::string problem;
};

Transitions measure_transitions(const std::string& frame_file) {
    Transitions out;
    std::vector<Frame> frames;
    using Kind = Transition::Kind;
    auto add = [&](std::string name, Kind kind, const Step& step, const PtyTerminal& term) {
        Transition t;
        t.name = std::move(name);
        t.kind = kind;
        t.ours = step;
        t.after = capture(term);
        t.full = FrameWriter::full_repaint(t.after, false).size();
        if (!step.settled) out.problem += "ours did not settle on: " + t.name + "\n";
        frames.push_back(t.after);
        out.rows.push_back(std::move(t));
    };
    auto footer = [](const PtyTerminal& term) {
        return row_has(term, 23, "Please press any key to continue.");
    };
    {
        Running lubes(QAVLUBES_PATH);
        PtyTerminal& t = lubes.term();
        add("first frame (QAVLUBES banner page)", Kind::Compared,
            settle(t, lubes.start(), 0, transition_quiet,
                   [&] { return footer(t) && row_has(t, 7, "Welcome to QAV's Papertrove"); }),
            t);
        add("banner page -> first notice page", Kind::Compared,
            press(t, " ", transition_quiet,
                  [&] { return footer(t) && !row_has(t, 7, "Welcome to QAV's Papertrove"); }),
            t);
        const std::string first_notice = t.screen_text();
        add("(extra) first notice -> second notice page", Kind::Extra,
            press(t, " ", transition_quiet,
                  [&] { return footer(t) && t.screen_text() != first_notice; }),
            t);
        add("second notice page -> lubricants menu", Kind::Compared,
            press(t, " ", transition_quiet,
                  [&] { return t.row(24) == prompt_trimmed && row_has(t, 8, "Oxbree MENU"); }),
            t);
        out.lubes_hwm_kb = status_kb(lubes.pid(), "VmHWM");
    }
    {
        Running words(QAVWORDS_PATH);
        PtyTerminal& t = words.term();
        settle(t, words.start(), 0, transition_quiet,
               [&] { return t.row(24) == prompt_trimmed && row_has(t, 8, "Lexplay MENU"); });
        press(t, "28\r", transition_quiet,
              [&] { return t.row(24) == prompt_trimmed && row_has(t, 8, "Screen Colors MENU"); });
        add("(setup) to QAVWORDS Screen Colors, 2 typed", Kind::Setup,
            press(t, "2", transition_quiet, [&] { return t.row(24) == prompt_text + "2"; }), t);
        add("Screen Colors Enter: menu redrawn 0 on 1", Kind::Compared,
            press(t, "\r", transition_quiet,
                  [&] {
                      return t.row(24) == prompt_trimmed && t.background(1, 1) == 1 &&
                             t.foreground(8, 22) == 0;
                  }),
            t);
        add("200-character paste into the entry line", Kind::Compared,
            press(t, paste_text(), transition_quiet,
                  [&] { return t.row(24) == "67890" && row_has(t, 21, "Your answer is"); }),
            t);
        out.words_hwm_kb = status_kb(words.pid(), "VmHWM");
    }
    // The same frames, one key each, through ncurses.
    write_frames(frame_file, frames);
    Running drawer(NCURSES_DRAWER_PATH, {frame_file}, {"LC_ALL=C.UTF-8"});
    PtyTerminal& t = drawer.term();
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        const Frame& expected = out.rows[i].after;
        auto ready = [&] { return same_cells(capture(t), expected); };
        out.rows[i].ncurses = i == 0 ? settle(t, drawer.start(), 0, transition_quiet, ready)
                                     : press(t, "k", transition_quiet, ready);
    }
    out.drawer_hwm_kb = status_kb(drawer.pid(), "VmHWM");
    return out;
}

// ---- 2. latency -----------------------------------------------------------------------------

struct Samples {
    std::vector<double> ms;
    std::size_t bytes = 0;
    int unsettled = 0;
    std::vector<std::string> outputs;
    void add(const Step& step) {
        if (!step.settled) ++unsettled;
        ms.push_back(step.last_ms);
        bytes += step.bytes;
        outputs.push_back(step.output);
    }
};

struct LatencyRow {
    std::string change;
    std::string drawer;
    Samples samples;
};

// Screen Colors 1 and 2 alternately: the digit's echo, then Enter redraws the whole menu in
// the other colours.
void recolour_latency(const std::string& frame_file, std::vector<LatencyRow>& rows) {
    Samples ours_echo, ours_enter, curses_echo, curses_enter;
    std::vector<Frame> cycle;  // menu in 1 on 0, "2" typed, menu in 0 on 1, "1" typed
    {
        Running words(QAVWORDS_PATH);
        PtyTerminal& t = words.term();
        settle(t, words.start(), 0, transition_quiet,
               [&] { return t.row(24) == prompt_trimmed && row_has(t, 8, "Lexplay MENU"); });
        press(t, "28\r", transition_quiet, [&] { return row_has(t, 8, "Screen Colors MENU"); });
        press(t, "1\r", transition_quiet,
              [&] { return t.row(24) == prompt_trimmed && t.foreground(8, 22) == 1; });
        cycle.push_back(capture(t));
        press(t, "2", transition_quiet, [&] { return t.row(24) == prompt_text + "2"; });
        cycle.push_back(capture(t));
        press(t, "\r", transition_quiet,
              [&] { return t.row(24) == prompt_trimmed && t.background(1, 1) == 1; });
        cycle.push_back(capture(t));
        press(t, "1", transition_quiet, [&] { return t.row(24) == prompt_text + "1"; });
        cycle.push_back(capture(t));
        press(t, "\r", transition_quiet, shows(t, cycle[0]));
        const std::string keys[4] = {"2", "\r", "1", "\r"};
        for (int n = 0; n < latency_cycles; ++n) {
            for (std::size_t k = 0; k < 4; ++k) {
                const Step step = press(t, keys[k], latency_quiet, shows(t, cycle[(k + 1) % 4]));
                (k % 2 == 0 ? ours_echo : ours_enter).add(step);
            }
        }
    }
    write_frames(frame_file, cycle);
    {
        Running drawer(NCURSES_DRAWER_PATH, {frame_file}, {"LC_ALL=C.UTF-8"});
        PtyTerminal& t = drawer.term();
        settle(t, drawer.start(), 0, transition_quiet, shows(t, cycle[0]));
        for (int n = 0; n < latency_cycles; ++n) {
            for (std::size_t k = 0; k < 4; ++k) {
                const Step step = press(t, "k", latency_quiet, shows(t, cycle[(k + 1) % 4]));
                (k % 2 == 0 ? curses_echo : curses_enter).add(step);
            }
        }
    }
    rows.push_back({"Screen Colors Enter: whole menu recoloured", "ours", ours_enter});
    rows.push_back({"", "ncurses", curses_enter});
    rows.push_back({"entry line: one digit echoed", "ours", ours_echo});
    rows.push_back({"", "ncurses", curses_echo});
}

// The 53 homonym pages, one key each; the key on the last page (back to the menu) and the
// menu answer that starts the topic again are not counted.
void homonym_latency(const std::string& frame_file, std::vector<LatencyRow>& rows) {
    Samples ours, curses;
    std::vector<Frame> pages;
    {
        Running words(QAVWORDS_PATH);
        PtyTerminal& t = words.term();
        auto at_menu = [&] { return t.row(24) == prompt_trimmed && row_has(t, 8, "Lexplay MENU"); };
        settle(t, words.start(), 0, transition_quiet, at_menu);
        press(t, "1\r", transition_quiet, [&] { return row_has(t, 16, "Homynyms"); });
        pages.push_back(capture(t));
        for (int p = 1; p < 53; ++p) {
            press(t, " ", transition_quiet, nullptr);
            pages.push_back(capture(t));
        }
        press(t, " ", transition_quiet, at_menu);
        for (int pass = 0; pass < homonym_passes; ++pass) {
            press(t, "1\r", transition_quiet, shows(t, pages[0]));
            for (std::size_t p = 1; p < pages.size(); ++p)
                ours.add(press(t, " ", latency_quiet, shows(t, pages[p])));
            press(t, " ", transition_quiet, at_menu);
        }
    }
    write_frames(frame_file, pages);
    {
        Running drawer(NCURSES_DRAWER_PATH, {frame_file}, {"LC_ALL=C.UTF-8"});
        PtyTerminal& t = drawer.term();
        settle(t, drawer.start(), 0, transition_quiet, shows(t, pages[0]));
        for (int pass = 0; pass < homonym_passes; ++pass) {
            for (std::size_t p = 1; p < pages.size(); ++p)
                curses.add(press(t, "k", latency_quiet, shows(t, pages[p])));
            press(t, "k", transition_quiet, shows(t, pages[0]));
        }
    }
    rows.push_back({"homonyms footer: page -> next page", "ours", ours});
    rows.push_back({"", "ncurses", curses});
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// ---- 3. start-up, memory, idle --------------------------------------------------------------

struct Startup {
    std::string program;
    std::vector<double> first_byte, settled, cpu;
    long hwm_kb = -1;
    std::size_t bytes = 0;
    int unsettled = 0;
};

Startup measure_startup(const std::string& name, const std::string& path,
                        std::vector<std::string> arguments, std::vector<std::string> environment,
                        const std::function<bool(const PtyTerminal&)>& ready) {
    Startup s{name, {}, {}, {}, -1, 0, 0};
    for (int run = 0; run < startup_runs; ++run) {
        Running r(path, arguments, environment);
        PtyTerminal& t = r.term();
        const Step step = settle(t, r.start(), 0, transition_quiet, [&] { return ready(t); });
        if (!step.settled) ++s.unsettled;
        s.first_byte.push_back(step.first_ms);
        s.settled.push_back(step.last_ms);
        s.bytes = step.bytes;
        s.hwm_kb = std::max(s.hwm_kb, status_kb(r.pid(), "VmHWM"));
        s.cpu.push_back(cpu_time(r.pid()).run_ms);
    }
    return s;
}

struct IdleProbe {
    std::string what;
    std::unique_ptr<Running> program;
    pid_t pid = -1;
    CpuTime before{}, after{};
    std::size_t bytes_before = 0, bytes_after = 0;
    long hwm_kb = -1;
};

// ---- 4. in-process parts (Google Benchmark) ---------------------------------------------

void print_page(TextScreen& screen, std::span<const std::string_view> lines) {
    screen.clear();
    for (int i = 0; i < 15; ++i) screen.end_line();
    for (std::string_view line : lines) {
        screen.print(line);
        screen.end_line();
    }
    screen.end_line();
    screen.print(" Time: ");
    screen.print("09:05:03");
    screen.print("       Please press any key to continue.      Date: ");
    screen.print("01-01-1994");
    screen.end_line();
}

void print_menu(TextScreen& screen, const SectionMenu& menu) {
    screen.clear();
    for (int i = 0; i < 15; ++i) screen.end_line();
    for (std::string_view line : menu.lines) {
        screen.print(line);
        screen.end_line();
    }
    screen.end_line();
    screen.print("                   Please press the number for what you");
    screen.end_line();
    screen.print("                   want information on and press ENTER.");
    screen.end_line();
    screen.end_line();
    screen.print(answer_prompt);
}

Frame page_frame(std::span<const std::string_view> lines) {
    TextScreen screen;
    print_page(screen, lines);
    Frame frame;
    frame.cells = screen.cells();
    return frame;
}

Frame menu_frame(const SectionMenu& menu, std::uint8_t attribute) {
    TextScreen screen;
    screen.set_attribute(attribute);
    print_menu(screen, menu);
    Frame frame;
    frame.cells = screen.cells();
    frame.cursor_row = screen.cursor_row();
    frame.cursor_column = screen.cursor_column();
    frame.cursor = CursorShape::Underline;
    return frame;
}

void BM_TextScreenPrintBannerPage(benchmark::State& state) {
    TextScreen screen;
    for (auto _ : state) {
        print_page(screen, lubricants::banner_page.lines);
        benchmark::DoNotOptimize(screen.cells().data());
    }
}
BENCHMARK(BM_TextScreenPrintBannerPage)->MinTime(0.3);

void BM_TextScreenPrintScreenColorsMenu(benchmark::State& state) {
    TextScreen screen;
    for (auto _ : state) {
        print_menu(screen, wordplay::screen_colors_menu);
        benchmark::DoNotOptimize(screen.cells().data());
    }
}
BENCHMARK(BM_TextScreenPrintScreenColorsMenu)->MinTime(0.3);

// Alternates between two frames, so every render is a diff of one to the other.
void render_toggle(benchmark::State& state, const Frame& a, const Frame& b) {
    FrameWriter writer(false);
    writer.render(a, TerminalSize{});
    bool to_b = true;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = writer.render(to_b ? b : a, TerminalSize{});
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
        to_b = !to_b;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_FrameWriterRenderPageDiff(benchmark::State& state) {
    render_toggle(state, page_frame(lubricants::banner_page.lines),
                  page_frame(lubricants::first_notice_page.lines));
}
BENCHMARK(BM_FrameWriterRenderPageDiff)->MinTime(0.3);

void BM_FrameWriterRenderHomonymPageDiff(benchmark::State& state) {
    render_toggle(state, page_frame(wordplay::homonyms_topic.pages[1].lines),
                  page_frame(wordplay::homonyms_topic.pages[2].lines));
}
BENCHMARK(BM_FrameWriterRenderHomonymPageDiff)->MinTime(0.3);

void BM_FrameWriterRenderRecolour(benchmark::State& state) {
    render_toggle(state, menu_frame(wordplay::screen_colors_menu, 0x01),
                  menu_frame(wordplay::screen_colors_menu, 0x10));
}
BENCHMARK(BM_FrameWriterRenderRecolour)->MinTime(0.3);

void BM_FrameWriterFullRepaint(benchmark::State& state) {
    const Frame frame = page_frame(lubricants::banner_page.lines);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = FrameWriter::full_repaint(frame, false);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameWriterFullRepaint)->MinTime(0.3);

// ---- the report -----------------------------------------------------------------------------

std::string ms_text(double ms) {
    if (ms < 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", ms);
    return buffer;
}

void print_transitions(const Transitions& t) {
    std::printf("1. Bytes written to the terminal per transition\n");
    std::printf(
        "   (ours: the built program; ncurses: the reference drawer showing the same cells;\n");
    std::printf(
        "    full repaint: FrameWriter::full_repaint of the frame after the transition)\n\n");
    std::printf("   %-42s %8s %8s %13s %13s %9s\n", "transition", "ours", "ncurses", "full repaint",
                "ours/ncurses", "same cells");
    std::size_t ours = 0, curses = 0, full = 0;
    for (const Transition& row : t.rows) {
        const char* same = row.ncurses.settled ? "yes" : "NO";
        if (row.kind == Transition::Kind::Setup) {
            std::printf("   %-42s %8s %8zu %13zu %13s %9s\n", row.name.c_str(), "-",
                        row.ncurses.bytes, row.full, "-", same);
            continue;
        }
        const double ratio = row.ncurses.bytes > 0 ? static_cast<double>(row.ours.bytes) /
                                                         static_cast<double>(row.ncurses.bytes)
                                                   : 0;
        std::printf("   %-42s %8zu %8zu %13zu %13.2f %9s\n", row.name.c_str(), row.ours.bytes,
                    row.ncurses.bytes, row.full, ratio, same);
        if (row.kind == Transition::Kind::Compared) {
            ours += row.ours.bytes;
            curses += row.ncurses.bytes;
            full += row.full;
        }
    }
    std::printf("   %-42s %8zu %8zu %13zu %13.2f\n", "total of the five transitions without (...)",
                ours, curses, full,
                curses > 0 ? static_cast<double>(ours) / static_cast<double>(curses) : 0.0);
    std::printf(
        "   (setup: the drawer's step from the lubricants menu to the next screen, where ours\n");
    std::printf(
        "    started QAVWORDS afresh; same cells: the drawer's screen matched ours cell for\n");
    std::printf("    cell)\n");
    if (!t.problem.empty()) std::printf("   PROBLEM: %s", t.problem.c_str());
    std::printf("\n");
}

void print_latency(const std::vector<LatencyRow>& rows) {
    std::printf(
        "2. Latency: key written to the pseudo-terminal -> last byte of the frame it causes\n");
    std::printf(
        "   (a frame ends when %lld ms pass without a byte and the cells are as expected)\n\n",
        static_cast<long long>(latency_quiet.count()));
    std::printf("   %-42s %-8s %5s %9s %9s %9s %10s %9s\n", "screen change", "drawer", "keys",
                "median ms", "p99 ms", "max ms", "bytes/key", "unsettled");
    for (const LatencyRow& row : rows) {
        const Samples& s = row.samples;
        const double max = s.ms.empty() ? -1 : *std::max_element(s.ms.begin(), s.ms.end());
        std::printf("   %-42s %-8s %5zu %9s %9s %9s %10zu %9d\n", row.change.c_str(),
                    row.drawer.c_str(), s.ms.size(), ms_text(percentile(s.ms, 0.5)).c_str(),
                    ms_text(percentile(s.ms, 0.99)).c_str(), ms_text(max).c_str(),
                    s.ms.empty() ? 0 : s.bytes / s.ms.size(), s.unsettled);
    }
    std::printf("\n");
}

void print_startup(const std::vector<Startup>& rows, const Transitions& t,
                   const std::vector<IdleProbe>& idle, double idle_seconds) {
    std::printf(
        "3. Start-up to the first frame (%d runs each; fork/exec to first byte and to the\n",
        startup_runs);
    std::printf("   last byte of the settled first frame), peak RSS (VmHWM) while waiting\n\n");
    std::printf("   %-30s %10s %10s %10s %10s %10s %7s %7s\n", "program (first screen)", "1st byte",
                "1st byte", "settled", "settled", "CPU used", "bytes", "VmHWM");
    std::printf("   %-30s %10s %10s %10s %10s %10s %7s %7s\n", "", "median ms", "max ms",
                "median ms", "max ms", "median ms", "", "kB");
    for (const Startup& s : rows) {
        std::printf("   %-30s %10s %10s %10s %10s %10s %7zu %7ld%s\n", s.program.c_str(),
                    ms_text(percentile(s.first_byte, 0.5)).c_str(),
                    ms_text(percentile(s.first_byte, 1.0)).c_str(),
                    ms_text(percentile(s.settled, 0.5)).c_str(),
                    ms_text(percentile(s.settled, 1.0)).c_str(),
                    ms_text(percentile(s.cpu, 0.5)).c_str(), s.bytes, s.hwm_kb,
                    s.unsettled > 0 ? "  (some runs did not settle)" : "");
    }
    std::printf(
        "   (CPU used: the process's time on a processor up to its settled first frame, from\n");
    std::printf("    /proc/PID/schedstat)\n");
    std::printf(
        "\n   VmHWM after the transitions above: QAVLUBES at its menu %ld kB, QAVWORDS after "
        "the paste %ld kB, ncurses drawer %ld kB\n\n",
        t.lubes_hwm_kb, t.words_hwm_kb, t.drawer_hwm_kb);
    std::printf(
        "   Processor time over %.0f s of waiting for a key (utime+stime from /proc/PID/stat):\n",
        idle_seconds);
    std::printf("   %-44s %12s %16s %13s %9s\n", "waiting in", "utime+stime", "on-CPU time",
                "bytes written", "VmHWM");
    std::printf("   %-44s %12s %16s %13s %9s\n", "", "ms", "ms (schedstat)", "", "kB");
    for (const IdleProbe& p : idle) {
        std::printf("   %-44s %12.0f %16.3f %13zu %9ld\n", p.what.c_str(),
                    p.after.tick_ms - p.before.tick_ms, p.after.run_ms - p.before.run_ms,
                    p.bytes_after - p.bytes_before, p.hwm_kb);
    }
    std::printf(
        "   (bytes written: from the settled first frame to the end of the measurements;\n");
    std::printf("    utime+stime counts whole clock ticks of %.0f ms)\n\n",
                1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

// The bytes of each transition and of each latency key, for reading with `cat -v`.
void dump_bytes(const Transitions& t, const std::vector<LatencyRow>& latency,
                const std::string& directory) {
    std::filesystem::create_directories(directory);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const std::string base = directory + "/transition-" + std::to_string(i + 1);
        std::ofstream(base + "-ours.bytes", std::ios::binary) << t.rows[i].ours.output;
        std::ofstream(base + "-ncurses.bytes", std::ios::binary) << t.rows[i].ncurses.output;
    }
    for (std::size_t i = 0; i < latency.size(); ++i) {
        std::ofstream out(directory + "/latency-" + std::to_string(i / 2 + 1) + "-" +
                              latency[i].drawer + ".bytes",
                          std::ios::binary);
        const Samples& s = latency[i].samples;
        for (std::size_t k = 0; k < s.outputs.size(); ++k)
            out << "\n==== key " << k + 1 << ": " << s.outputs[k].size() << " bytes\n"
                << s.outputs[k];
    }
}

class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        char name[] = "/tmp/qav_bench_XXXXXX";
        if (::mkdtemp(name) != nullptr) path_ = name;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

int run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto begin = Clock::now();
    TemporaryDirectory dir;

    std::printf(
        "QAV terminal benchmarks: 80 x 25 pseudo-terminal, TERM=xterm-256color, 16 ANSI "
        "colours,\nread back through libvterm. Measured and reported, never asserted.\n\n");
    std::fflush(stdout);

    // The idle programs start first, so that their ten quiet seconds pass while the other
    // measurements run; a program that waits without spinning is not disturbed by them.
    // Each is started only after the one before has been found among this process's children.
    std::vector<IdleProbe> idle;
    idle.push_back({"QAVLUBES: banner page footer", nullptr});
    idle.push_back({"QAVWORDS: menu entry line (cursor shown)", nullptr});
    for (IdleProbe& p : idle) {
        p.program = std::make_unique<Running>(&p == &idle.front() ? QAVLUBES_PATH : QAVWORDS_PATH);
        PtyTerminal& t = p.program->term();
        settle(t, p.program->start(), 0, transition_quiet, [&] {
            return row_has(t, 23, "Please press any key") || t.row(24) == prompt_trimmed;
        });
        p.pid = p.program->pid();
        p.before = cpu_time(p.pid);
        p.bytes_before = t.bytes_received();
    }
    const auto idle_begin = Clock::now();
    // Only /proc is read at the end of the window, so the thread shares nothing with the
    // measurements in this one.
    std::thread idle_sampler([&idle, idle_begin] {
        std::this_thread::sleep_until(idle_begin + idle_window);
        for (IdleProbe& p : idle) {
            p.after = cpu_time(p.pid);
            p.hwm_kb = status_kb(p.pid, "VmHWM");
        }
    });

    const Transitions transitions = measure_transitions(dir.file("transitions.frames"));

    std::vector<LatencyRow> latency;
    recolour_latency(dir.file("recolour.frames"), latency);
    homonym_latency(dir.file("homonyms.frames"), latency);

    std::vector<Startup> startup;
    startup.push_back(
        measure_startup("QAVLUBES (banner page)", QAVLUBES_PATH, {}, {}, [](const PtyTerminal& t) {
            return row_has(t, 23, "Please press any key") &&
                   row_has(t, 7, "Welcome to QAV's Papertrove");
        }));
    startup.push_back(measure_startup(
        "QAVWORDS (word-play menu)", QAVWORDS_PATH, {}, {}, [](const PtyTerminal& t) {
            return t.row(24) == prompt_trimmed && row_has(t, 8, "Lexplay MENU");
        }));
    const Frame banner = transitions.rows.front().after;
    startup.push_back(measure_startup(
        "ncurses drawer (banner frame)", NCURSES_DRAWER_PATH, {dir.file("transitions.frames")},
        {"LC_ALL=C.UTF-8"},
        [&banner](const PtyTerminal& t) { return same_cells(capture(t), banner); }));

    idle_sampler.join();
    const double idle_seconds = std::chrono::duration<double>(idle_window).count();
    for (IdleProbe& p : idle) {
        p.program->term().settle(20ms);
        p.bytes_after = p.program->term().bytes_received();
        p.program.reset();
    }
    if (const char* dump = std::getenv("QAV_BENCH_DUMP")) dump_bytes(transitions, latency, dump);
    print_transitions(transitions);
    print_latency(latency);
    print_startup(startup, transitions, idle, idle_seconds);

    std::printf("4. In-process parts (Google Benchmark)\n\n");
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nwhole run: %.1f s\n",
                std::chrono::duration<double>(Clock::now() - begin).count());
    return 0;
}

}  // namespace
}  // namespace qav::bench

int main(int argc, char** argv) {
    return qav::bench::run(argc, argv);
}
