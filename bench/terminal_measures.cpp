#include "bench/terminal_measures.h"

#include <algorithm>
#include <cmath>

#include "bench/floor_model.h"
#include "bench/frame_file.h"
#include "bench/terminal_traits.h"
#include "framework/page.h"
#include "tests/support/terminal_emulator.h"

namespace qav::bench {

using testing::PtyTerminal;

namespace {

std::string paste_text() {
    std::string text;
    while (text.size() < 200) text += "1234567890";
    return text;
}

using Kind = Transition::Kind;
using Ready = std::function<bool(const PtyTerminal&)>;

// One key (or several sent at once) and the screen it must lead to.
struct Key {
    std::string name;
    Kind kind;
    std::string keys;
    Ready ready;
};

// A program run from its start through keys; the first key is empty: the start itself.
struct Script {
    std::string program;
    std::vector<Key> keys;
};

bool at_prompt(const PtyTerminal& t, std::string_view typed) {
    return t.row(24) == (typed.empty() ? prompt_trimmed : prompt_text + std::string(typed));
}

Ready typed(std::string digits) {
    return [digits](const PtyTerminal& t) { return at_prompt(t, digits); };
}

Ready menu(std::string title) {
    return [title](const PtyTerminal& t) { return at_prompt(t, "") && row_has(t, 8, title); };
}

bool anywhere(const PtyTerminal& t, std::string_view text) {
    for (int row = 1; row <= screen_rows; ++row)
        if (row_has(t, row, text)) return true;
    return false;
}

// A page with `text` on it, waiting at its footer.
Ready page(std::string text) {
    return [text](const PtyTerminal& t) {
        return anywhere(t, footer_date_label) && anywhere(t, text);
    };
}

std::vector<Script> scripts() {
    std::vector<Script> out;
    out.push_back(Script{
        QAVLUBES_PATH,
        {
            {"first frame (QAVLUBES banner page)", Kind::Compared, "",
             [](const PtyTerminal& t) {
                 return shows_footer(t) && row_has(t, 7, "Welcome to QAV's Papertrove");
             }},
            {"banner page -> first notice page", Kind::Compared, " ",
             page("If you find this magazine useful")},
            {"(extra) first notice -> second notice page", Kind::Extra, " ",
             page("This section is only a small part")},
            {"second notice page -> lubricants menu", Kind::Compared, " ", menu("Oxbree MENU")},
            {"", Kind::Quiet, "1", typed("1")},
            {"", Kind::Quiet, "7", typed("17")},
            {"(extra) menu -> the nothing-here notice", Kind::Extra, "\r",
             page("There is nothing in this section")},
            {"", Kind::Quiet, " ", menu("Oxbree MENU")},
            {"", Kind::Quiet, "4", typed("4")},
            {"(extra) menu -> an article page", Kind::Extra, "\r",
             page("Oxbree began with motor oil")},
            {"(extra) article page -> menu", Kind::Extra, " ", menu("Oxbree MENU")},
        }});
    out.push_back(Script{
        QAVWORDS_PATH,
        {
            {"", Kind::Quiet, "", menu("Lexplay MENU")},
            {"", Kind::Quiet, "2", typed("2")},
            {"", Kind::Quiet, "8", typed("28")},
            {"", Kind::Quiet, "\r", menu("Screen Colors MENU")},
            {"(extra) one digit echoed", Kind::Extra, "2", typed("2")},
            {"Screen Colors Enter: menu redrawn 0 on 1", Kind::Compared, "\r",
             [](const PtyTerminal& t) {
                 return at_prompt(t, "") && t.background(1, 1) == 1 && t.foreground(8, 22) == 0;
             }},
            {"200-character paste into the entry line", Kind::Compared, paste_text(),
             [](const PtyTerminal& t) {
                 return t.row(24) == "67890" && row_has(t, 21, "Your answer is");
             }},
        }});
    Script walk{QAVWORDS_PATH,
                {
                    {"", Kind::Quiet, "", menu("Lexplay MENU")},
                    {"", Kind::Quiet, "1", typed("1")},
                    {"", Kind::Quiet, "\r", page("Homynyms")},
                }};
    // Each page differs from the one before.
    for (int p = 2; p <= 53; ++p)
        walk.keys.push_back({"(extra) homonym pages 2 to 53 together", Kind::Walk, " ", page("")});
    out.push_back(std::move(walk));
    return out;
}

// The floor of each screen in turn, from a terminal in an unknown state, each checked by
// feeding its bytes to an emulator of the same abilities.
std::vector<FloorStep> floor_steps(const TerminalTraits& traits, const std::vector<Frame>& frames) {
    FloorModel model(traits);
    testing::TerminalEmulator emulator({screen_rows, screen_columns, traits.back_colour_erase});
    std::vector<FloorStep> out;
    for (const Frame& frame : frames) {
        FloorStep step;
        step.output = model.show(frame);
        step.bytes = step.output.size();
        emulator.feed(step.output);
        step.problem = emulator.difference(frame);
        const bool shown = frame.cursor != CursorShape::Hidden;
        if (emulator.cursor_visible() != shown) step.problem += " cursor visibility";
        if (shown && (emulator.cursor_row() != frame.cursor_row ||
                      emulator.cursor_column() != frame.cursor_column))
            step.problem += " cursor place";
        if (step.bytes != model.counted())
            step.problem += " (counted " + std::to_string(model.counted()) + ")";
        out.push_back(step);
    }
    return out;
}

}  // namespace

bool shows_footer(const PtyTerminal& term) {
    return row_has(term, 23, footer_date_label);
}

Transitions measure_transitions(const std::string& directory, const std::string& term) {
    Transitions out;
    out.term = term;
    const TerminalTraits traits = terminal_traits(term);
    const std::vector<std::string> environment = {"TERM=" + term};
    int script_number = 0;
    for (const Script& script : scripts()) {
        std::vector<Transition> rows;
        std::vector<Frame> frames;
        {
            Running program(script.program, {}, environment);
            PtyTerminal& t = program.term();
            for (const Key& key : script.keys) {
                Transition row;
                row.name = key.name;
                row.kind = key.kind;
                const auto ready = [&t, &key] { return key.ready(t); };
                row.ours = key.keys.empty() ? settle(t, program.start(), 0, transition_quiet, ready)
                                            : press(t, key.keys, transition_quiet, ready);
                row.after = capture(t);
                row.full = FrameWriter::full_repaint(row.after, false).size();
                if (!row.ours.settled)
                    out.problem += "ours did not settle on \"" +
                                   (key.name.empty() ? key.keys.substr(0, 8) : key.name) +
                                   "\" in " + script.program + ", showing:\n" + t.screen_text() +
                                   "\n";
                frames.push_back(row.after);
                rows.push_back(std::move(row));
            }
            const long hwm = status_kb(program.pid(), "VmHWM");
            if (script_number == 0) out.lubes_hwm_kb = hwm;
            if (script_number == 1) out.words_hwm_kb = hwm;
        }
        // The same frames, one key each, through ncurses.
        const std::string frame_file =
            directory + "/" + term + "-" + std::to_string(script_number) + ".frames";
        write_frames(frame_file, frames);
        {
            Running drawer(NCURSES_DRAWER_PATH, {frame_file}, {"LC_ALL=C.UTF-8", "TERM=" + term});
            PtyTerminal& t = drawer.term();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Frame& expected = rows[i].after;
                auto ready = [&] { return same_cells(capture(t), expected); };
                rows[i].ncurses = i == 0 ? settle(t, drawer.start(), 0, transition_quiet, ready)
                                         : press(t, "k", transition_quiet, ready);
            }
            out.drawer_hwm_kb = std::max(out.drawer_hwm_kb, status_kb(drawer.pid(), "VmHWM"));
        }
        const std::vector<FloorStep> floors = floor_steps(traits, frames);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].floor = floors[i];
        out.rows.insert(out.rows.end(), rows.begin(), rows.end());
        ++script_number;
    }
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
        if (const auto exec = r.exec_time(); exec && step.first_ms >= 0)
            s.first_byte.push_back(step.first_ms - ms_between(r.start(), *exec));
        s.settled.push_back(step.last_ms);
        s.bytes = step.bytes;
        s.hwm_kb = std::max(s.hwm_kb, status_kb(r.pid(), "VmHWM"));
        s.cpu.push_back(cpu_time(r.pid()).run_ms);
    }
    return s;
}

}  // namespace qav::bench
