#include "bench/terminal_measures.h"

#include <algorithm>
#include <cmath>

#include "bench/frame_file.h"
#include "framework/page.h"

namespace qav::bench {

using testing::PtyTerminal;

namespace {

std::string paste_text() {
    std::string text;
    while (text.size() < 200) text += "1234567890";
    return text;
}

}  // namespace

bool shows_footer(const PtyTerminal& term) {
    return row_has(term, 23, footer_date_label);
}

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
    {
        Running lubes(QAVLUBES_PATH);
        PtyTerminal& t = lubes.term();
        add("first frame (QAVLUBES banner page)", Kind::Compared,
            settle(t, lubes.start(), 0, transition_quiet,
                   [&] { return shows_footer(t) && row_has(t, 7, "Welcome to QAV's Papertrove"); }),
            t);
        add("banner page -> first notice page", Kind::Compared,
            press(t, " ", transition_quiet,
                  [&] { return shows_footer(t) && !row_has(t, 7, "Welcome to QAV's Papertrove"); }),
            t);
        const std::string first_notice = t.screen_text();
        add("(extra) first notice -> second notice page", Kind::Extra,
            press(t, " ", transition_quiet,
                  [&] { return shows_footer(t) && t.screen_text() != first_notice; }),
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

void Samples::add(const Step& step) {
    if (!step.settled) ++unsettled;
    ms.push_back(step.last_ms);
    bytes += step.bytes;
    outputs.push_back(step.output);
}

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

}  // namespace qav::bench
