#include "bench/terminal_measures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>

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

std::string Builds::lubes(bool before_build) const {
    return before_build ? before + "/QAVLUBES" : QAVLUBES_PATH;
}

std::string Builds::words(bool before_build) const {
    return before_build ? before + "/QAVWORDS" : QAVWORDS_PATH;
}

Transitions measure_transitions(const std::string& directory, const std::string& term,
                                const Builds& builds) {
    Transitions out;
    out.term = term;
    out.with_before = !builds.before.empty();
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
        // The same keys to the build compared with.
        if (out.with_before) {
            const bool lubes = script.program == QAVLUBES_PATH;
            Running program(lubes ? builds.lubes(true) : builds.words(true), {}, environment);
            PtyTerminal& t = program.term();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Key& key = script.keys[i];
                const auto ready = [&t, &key] { return key.ready(t); };
                rows[i].before = key.keys.empty()
                                     ? settle(t, program.start(), 0, transition_quiet, ready)
                                     : press(t, key.keys, transition_quiet, ready);
            }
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
    if (step.cpu_us >= 0) cpu_us.push_back(step.cpu_us);
    bytes += step.bytes;
    outputs.push_back(step.output);
}

namespace {

// One of the programs measured side by side.
struct Peer {
    std::string name;
    std::unique_ptr<Running> program;
    bool drawer = false;  // the ncurses drawer: any key shows its next frame
    std::vector<Samples> samples;

    PtyTerminal& term() { return program->term(); }
    // Sends the key (any key to the drawer) and takes the frame that shows `expected`.
    void press_for(std::size_t kind, std::string_view keys, const Frame& expected) {
        PtyTerminal& t = term();
        samples[kind].add(
            press(t, drawer ? "k" : keys, latency_quiet, shows(t, expected), t.pid()));
    }
};

Peer peer(std::string name, const std::string& path, std::vector<std::string> arguments,
          std::vector<std::string> environment, std::size_t kinds, bool drawer) {
    Peer p{std::move(name),
           std::make_unique<Running>(path, std::move(arguments), std::move(environment)), drawer,
           std::vector<Samples>(kinds)};
    return p;
}

// 0 to n - 1 in an order drawn from `seed`: every run draws the same orders.
std::vector<std::size_t> drawn_order(std::size_t n, std::size_t seed) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 draw(static_cast<std::uint32_t>(seed) * 2654435761u + 1994u);
    std::shuffle(order.begin(), order.end(), draw);
    return order;
}

// Each peer once, in an order drawn afresh for each round. What a key costs a program depends
// on what ran just before it. In a fixed order, even one started from a different peer each
// round, each program always follows the same one: the build compared, always just after
// ours, came out 5-8 us a key below ours and below an echo's system calls made alone.
template <typename F>
void in_turn(std::vector<Peer>& peers, std::size_t round, F&& each) {
    for (const std::size_t i : drawn_order(peers.size(), round)) each(peers[i]);
}

bool at_words_menu(const PtyTerminal& t) {
    return t.row(24) == prompt_trimmed && row_has(t, 8, "Lexplay MENU");
}

// QAVWORDS from its start to the Screen Colors menu in 1 on 0, the prompt empty.
void to_screen_colors(Peer& p) {
    PtyTerminal& t = p.term();
    settle(t, p.program->start(), 0, transition_quiet, [&] { return at_words_menu(t); });
    press(t, "28\r", transition_quiet, [&] { return row_has(t, 8, "Screen Colors MENU"); });
    press(t, "1\r", transition_quiet,
          [&] { return t.row(24) == prompt_trimmed && t.foreground(8, 22) == 1; });
}

// What each recolour peer's samples are of.
enum RecolourKind : std::size_t { Echo, Enter, TypedAndRubbedOut, RecolourKinds };

// The four screens of the cycle, as ours shows them: menu in 1 on 0, "2" typed, menu in 0 on
// 1, "1" typed. Ours is left where it started, on the first.
std::vector<Frame> recolour_cycle(Peer& ours) {
    PtyTerminal& t = ours.term();
    to_screen_colors(ours);
    std::vector<Frame> cycle;
    cycle.push_back(capture(t));
    press(t, "2", transition_quiet, [&] { return t.row(24) == prompt_text + "2"; });
    cycle.push_back(capture(t));
    press(t, "\r", transition_quiet,
          [&] { return t.row(24) == prompt_trimmed && t.background(1, 1) == 1; });
    cycle.push_back(capture(t));
    press(t, "1", transition_quiet, [&] { return t.row(24) == prompt_text + "1"; });
    cycle.push_back(capture(t));
    press(t, "\r", transition_quiet, shows(t, cycle[0]));
    return cycle;
}

// Ours, the build before when there is one, and the ncurses drawer, each on the cycle's first
// screen.
std::vector<Peer> recolour_peers(const Builds& builds, const std::string& frame_file,
                                 const std::vector<Frame>& cycle, Peer ours) {
    std::vector<Peer> peers;
    peers.push_back(std::move(ours));
    if (!builds.before.empty()) {
        peers.push_back(peer("before", builds.words(true), {}, {}, RecolourKinds, false));
        to_screen_colors(peers.back());
    }
    peers.push_back(peer("ncurses", NCURSES_DRAWER_PATH, {frame_file}, {"LC_ALL=C.UTF-8"},
                         RecolourKinds, true));
    PtyTerminal& t = peers.back().term();
    settle(t, peers.back().program->start(), 0, transition_quiet, shows(t, cycle[0]));
    return peers;
}

// The cycle's four keys, round after round, each key to every peer in turn.
void run_recolour_cycles(std::vector<Peer>& peers, const std::vector<Frame>& cycle) {
    const std::string keys[4] = {"2", "\r", "1", "\r"};
    for (int n = 0; n < latency_cycles; ++n) {
        for (std::size_t k = 0; k < 4; ++k) {
            in_turn(peers, static_cast<std::size_t>(n) * 4 + k, [&](Peer& p) {
                p.press_for(k % 2 == 0 ? Echo : Enter, keys[k], cycle[(k + 1) % 4]);
            });
        }
    }
}

// A program in the blue menu's echo line-up: a section program, or the drawer in a mode.
struct EchoPeer {
    const char* name;
    std::string path;
    const char* mode;  // the drawer's; none for a section program
};

// Ours, the build before, then the smallest ncurses program that echoes (it puts the key at
// the cursor, clears to the end of the line and refreshes), the least any program can spend on
// an echo here (one read and one write a key), and our own system calls for a key with nothing
// between them.
std::vector<EchoPeer> echo_lineup(const Builds& builds) {
    std::vector<EchoPeer> lineup = {{"ours", builds.words(false), nullptr}};
    if (!builds.before.empty()) lineup.push_back({"before", builds.words(true), nullptr});
    for (const auto& [name, mode] :
         {std::pair{"ncurses echo", "--echo"}, std::pair{"bare echo", "--bare"},
          std::pair{"calls alone", "--calls"}})
        lineup.push_back({name, NCURSES_DRAWER_PATH, mode});
    return lineup;
}

// The line-up started afresh for one block, each on the blue menu. Each program is started
// first in as many blocks as any other, the others after it in an order drawn for the block:
// the process started first in a block came out 8 us a key dearer than a copy of the same
// binary started after it, and in a fixed order each one always starts after the same other.
std::vector<Peer> start_echo_block(const std::vector<EchoPeer>& lineup, std::size_t block,
                                   const std::string& frame_file, const Frame& blue_menu) {
    std::vector<Peer> echoes(lineup.size());
    std::vector<std::size_t> order = drawn_order(lineup.size(), 7919 + block);
    std::iter_swap(order.begin(), std::find(order.begin(), order.end(), block % lineup.size()));
    for (const std::size_t i : order) {
        const EchoPeer& entry = lineup[i];
        if (entry.mode == nullptr) {
            echoes[i] = peer(entry.name, entry.path, {}, {}, RecolourKinds, false);
            to_screen_colors(echoes[i]);
        } else {
            echoes[i] = peer(entry.name, entry.path, {entry.mode, frame_file}, {"LC_ALL=C.UTF-8"},
                             RecolourKinds, false);
            PtyTerminal& t = echoes[i].term();
            settle(t, echoes[i].program->start(), 0, transition_quiet, shows(t, blue_menu));
        }
    }
    return echoes;
}

void append_samples(Samples& to, const Samples& from) {
    to.ms.insert(to.ms.end(), from.ms.begin(), from.ms.end());
    to.cpu_us.insert(to.cpu_us.end(), from.cpu_us.begin(), from.cpu_us.end());
    to.bytes += from.bytes;
    to.unsettled += from.unsettled;
    to.outputs.insert(to.outputs.end(), from.outputs.begin(), from.outputs.end());
}

// On the blue menu again: a digit and Backspace, for each of the line-up. Each block of rounds
// runs in processes started afresh: one process's lot (its processor, where its pages fall)
// moved the same binary's median by 5 us against a copy of it in the same run. And many short
// blocks rather than a few long ones: one process's lot still moves its median by some us, and
// a program's median is then over twenty processes.
std::vector<Samples> blue_menu_echoes(const std::vector<EchoPeer>& lineup,
                                      const std::string& frame_file,
                                      const std::vector<Frame>& cycle) {
    std::vector<Samples> echoed(lineup.size());
    const std::string typed[2] = {"2", "\x7f"};
    const std::size_t blocks = echo_starts * lineup.size();
    const int keys_per_block = 2 * latency_cycles / static_cast<int>(blocks);
    for (std::size_t block = 0; block < blocks; ++block) {
        std::vector<Peer> echoes = start_echo_block(lineup, block, frame_file, cycle[0]);
        for (int n = 0; n < keys_per_block; ++n) {
            // A round is a digit and its Backspace, so that each peer takes both keys in each
            // slot.
            const auto round =
                block * static_cast<std::size_t>(keys_per_block) + static_cast<std::size_t>(n / 2);
            in_turn(echoes, round, [&](Peer& p) {
                p.press_for(TypedAndRubbedOut, typed[n % 2], cycle[n % 2 == 0 ? 1 : 0]);
            });
        }
        for (std::size_t i = 0; i < echoes.size(); ++i)
            append_samples(echoed[i], echoes[i].samples[TypedAndRubbedOut]);
    }
    return echoed;
}

}  // namespace

void recolour_latency(const std::string& directory, const Builds& builds,
                      std::vector<LatencyRow>& rows) {
    Peer ours = peer("ours", builds.words(false), {}, {}, RecolourKinds, false);
    const std::vector<Frame> cycle = recolour_cycle(ours);
    const std::string frame_file = directory + "/recolour.frames";
    write_frames(frame_file, cycle);
    std::vector<Peer> peers = recolour_peers(builds, frame_file, cycle, std::move(ours));
    run_recolour_cycles(peers, cycle);
    const auto add = [&rows, &peers](const std::string& change, std::size_t kind) {
        for (std::size_t i = 0; i < peers.size(); ++i)
            rows.push_back(
                {i == 0 ? change : "", peers[i].name, std::move(peers[i].samples[kind])});
    };
    add("Screen Colors Enter: whole menu recoloured", Enter);
    add("entry line: one digit echoed", Echo);
    const std::vector<EchoPeer> lineup = echo_lineup(builds);
    std::vector<Samples> echoed = blue_menu_echoes(lineup, frame_file, cycle);
    for (std::size_t i = 0; i < echoed.size(); ++i)
        rows.push_back({i == 0 ? "blue menu: a digit typed, then Backspace" : "", lineup[i].name,
                        std::move(echoed[i])});
}

void homonym_latency(const std::string& directory, const Builds& builds,
                     std::vector<LatencyRow>& rows) {
    std::vector<Peer> peers;
    peers.push_back(peer("ours", builds.words(false), {}, {}, 1, false));
    std::vector<Frame> pages;
    const auto to_first_page = [](Peer& p) {
        PtyTerminal& t = p.term();
        settle(t, p.program->start(), 0, transition_quiet, [&] { return at_words_menu(t); });
        press(t, "1\r", transition_quiet, [&] { return row_has(t, 16, "Homynyms"); });
    };
    {
        PtyTerminal& t = peers.front().term();
        to_first_page(peers.front());
        pages.push_back(capture(t));
        for (int p = 1; p < 53; ++p) {
            press(t, " ", transition_quiet, nullptr);
            pages.push_back(capture(t));
        }
        press(t, " ", transition_quiet, [&] { return at_words_menu(t); });
        press(t, "1\r", transition_quiet, shows(t, pages[0]));
    }
    const std::string frame_file = directory + "/homonyms.frames";
    write_frames(frame_file, pages);
    if (!builds.before.empty()) {
        peers.push_back(peer("before", builds.words(true), {}, {}, 1, false));
        to_first_page(peers.back());
    }
    peers.push_back(
        peer("ncurses", NCURSES_DRAWER_PATH, {frame_file}, {"LC_ALL=C.UTF-8"}, 1, true));
    {
        PtyTerminal& t = peers.back().term();
        settle(t, peers.back().program->start(), 0, transition_quiet, shows(t, pages[0]));
    }
    for (int pass = 0; pass < homonym_passes; ++pass) {
        for (std::size_t p = 1; p < pages.size(); ++p)
            in_turn(peers, p, [&](Peer& peer) { peer.press_for(0, " ", pages[p]); });
        // Back to the first page: through the menu for the programs, the next key for the
        // drawer; not counted.
        for (Peer& peer : peers) {
            PtyTerminal& t = peer.term();
            if (peer.drawer) {
                press(t, "k", transition_quiet, shows(t, pages[0]));
            } else {
                press(t, " ", transition_quiet, [&] { return at_words_menu(t); });
                press(t, "1\r", transition_quiet, shows(t, pages[0]));
            }
        }
    }
    for (std::size_t i = 0; i < peers.size(); ++i)
        rows.push_back({i == 0 ? "homonyms footer: page -> next page" : "", peers[i].name,
                        std::move(peers[i].samples[0])});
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
