#include "framework/menu.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/console.h"
#include "runtime/console_core.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_host.h"

namespace qav {
namespace {

using testing::row_text;
using testing::row_trimmed;
using testing::run_program_on;
using testing::ScriptedHost;

constexpr std::string_view one_page_lines[] = {"", "            The one-page topic"};
constexpr std::string_view long_page_1[] = {"     Long topic, first page"};
constexpr std::string_view long_page_2[] = {"     Long topic, second page"};
constexpr std::string_view long_page_3[] = {"     Long topic, third page"};
constexpr std::string_view nothing_lines[] = {"      Nothing here in this test issue"};
const Page one_page_pages[] = {{one_page_lines}};
const Page long_pages[] = {{long_page_1}, {long_page_2}, {long_page_3}};
const Page nothing_pages[] = {{nothing_lines}};
const Topic one_page_topic{one_page_pages};
const Topic long_topic{long_pages};
const Topic nothing_topic{nothing_pages};

const std::string rule = "    " + std::string(72, '=');

const std::string_view outer_lines[] = {
    "                              OUTER TEST MENU",
    rule,
    "    1. A one-page topic           2. A three-page topic",
    "    3. Nothing here               4. A program that is missing",
    "    5. The inner menu             6. Yellow on blue",
    "    7. A program stub             8. (no action)",
    "",
    "   30. Exit",
    "",
    "          The numbers 9 to 29 stand for nothing.",
    "",
    "                          end of outer menu",
};
const std::string_view inner_lines[] = {
    "                              INNER TEST MENU",
    rule,
    "    1. Back to the outer menu",
    "    2. A one-page topic",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "                          end of inner menu",
};

SectionMenu make_menu(std::span<const std::string_view> lines,
                      std::initializer_list<std::pair<int, MenuAction>> actions,
                      const Topic* nothing_here = nullptr) {
    SectionMenu menu{lines, {}, nothing_here};
    for (const auto& [number, action] : actions) menu.actions.set(number, action);
    return menu;
}

const SectionMenu inner_menu =
    make_menu(inner_lines, {{1, ReturnToMenu{}}, {2, ShowTopic{&one_page_topic}}});
const SectionMenu outer_menu = make_menu(outer_lines,
                                         {
                                             {1, ShowTopic{&one_page_topic}},
                                             {2, ShowTopic{&long_topic}},
                                             {3, NothingHere{}},
                                             {4, RunProgram{"QAVNONE.EXE"}},
                                             {5, OpenMenu{&inner_menu}},
                                             {6, SetColours{14, 1}},
                                             {7, RunProgram{"stub"}},
                                             {30, ExitProgram{}},
                                         },
                                         &nothing_topic);

constexpr std::uint8_t yellow_on_blue = 14 + 16 * 1;

class MenuEngine : public ::testing::Test {
  protected:
    // Runs the outer menu on a fresh host; each of `keys` arrives at one wait. -1: the menu
    // was left waiting for keys.
    int run(const std::vector<std::string_view>& keys) {
        host_ = std::make_unique<ScriptedHost>();
        if (!directory_.empty()) host_->directory = directory_;
        for (std::string_view k : keys) host_->type_later(k);
        return run_program_on(*host_, [] { run_menu(outer_menu); });
    }

    ScriptedHost& host() { return *host_; }
    const TextScreen& screen() const { return console().screen(); }
    std::string row(int r) const { return row_trimmed(screen(), r); }

    // The outer menu as it stands at its first entry.
    CellGrid first_showing() {
        EXPECT_EQ(run({}), -1);
        return screen().cells();
    }

    std::unique_ptr<ScriptedHost> host_;
    std::string directory_;
};

// Actions are given by menu number; a number that no menu has is a mistake in the table.
TEST(MenuActions, GivenByNumberAndOnlyFrom1To30) {
    MenuActions actions;
    actions.set(1, ExitProgram{}).set(3, 5, NothingHere{});
    EXPECT_TRUE(std::holds_alternative<ExitProgram>(actions.of(1)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(actions.of(2)));
    for (int number : {3, 4, 5})
        EXPECT_TRUE(std::holds_alternative<NothingHere>(actions.of(number)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(actions.of(6)));
    for (int number : {0, 31, -1}) {
        EXPECT_THROW(actions.set(number, ExitProgram{}), std::out_of_range) << number;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(actions.of(number))) << number;
    }
}

TEST_F(MenuEngine, EntryWaitsWithTheMenuAtTheBottomOfTheViewport) {
    struct Case {
        std::vector<std::string_view> keys;
        std::span<const std::string_view> lines;
        int first_row;
    };
    const Case cases[] = {{{}, outer_lines, 8}, {{"5\r"}, inner_lines, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lines[0]));
        ASSERT_EQ(run(c.keys), -1);
        std::vector<std::string> expected(screen_rows + 1);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            expected[static_cast<std::size_t>(c.first_row) + i] = c.lines[i];
        expected[21] = "                   Please press the number for what you";
        expected[22] = "                   want information on and press ENTER.";
        expected[24] = "                             Your answer is";
        for (int r = 1; r <= screen_rows; ++r)
            EXPECT_EQ(row(r), expected[static_cast<std::size_t>(r)]) << "row " << r;
        EXPECT_EQ(row_text(screen(), 24).substr(0, 45), answer_prompt);
        EXPECT_EQ(screen().cursor_row(), 24);
        EXPECT_EQ(screen().cursor_column(), 46);
    }
}

// Every action that comes back, and every number without one, ends with the outer menu drawn
// afresh exactly as at its first showing. The run is stopped once in between to see that the
// action really showed what it stands for.
TEST_F(MenuEngine, ActionsThatComeBackShowTheMenuAgain) {
    const std::string invalid = "                         You entered an answer I can't";
    struct Case {
        const char* name;
        std::vector<std::string_view> act;     // keys up to the action's screen
        std::vector<std::string_view> finish;  // the keys that lead back
        int row;
        std::string shown;
    };
    const Case cases[] = {
        {"one-page topic", {"1\r"}, {"x"}, 17, std::string(one_page_lines[1])},
        {"last page of a topic", {"2\r", "a", "b"}, {"c"}, 16, std::string(long_page_3[0])},
        {"2.5 acts as 2", {"2.5\r"}, {"a", "b", "c"}, 16, std::string(long_page_1[0])},
        {"nothing here", {"3\r"}, {"x"}, 16, std::string(nothing_lines[0])},
        {"inner menu", {"5\r"}, {"1\r"}, 6, std::string(inner_lines[0])},
        {"topic of the inner menu",
         {"5\r", "2\r"},
         {"x", "1\r"},
         17,
         std::string(one_page_lines[1])},
        {"topic after returning", {"5\r", "1\r", "1\r"}, {"x"}, 17, std::string(one_page_lines[1])},
        {"0", {"0\r"}, {"x"}, 16, invalid},
        {"empty entry", {"\r"}, {"x"}, 16, invalid},
        {"-1", {"-1\r"}, {"x"}, 16, invalid},
        {"-32768", {"-32768\r"}, {"x"}, 16, invalid},
        {"31", {"31\r"}, {"x"}, 16, invalid},
        {"32767", {"32767\r"}, {"x"}, 16, invalid},
        {"a number the menu leaves empty", {"8\r"}, {"x"}, 16, invalid},
    };
    const CellGrid first = first_showing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(c.act), -1);
        EXPECT_EQ(row(c.row), c.shown);

        std::vector<std::string_view> all = c.act;
        all.insert(all.end(), c.finish.begin(), c.finish.end());
        ASSERT_EQ(run(all), -1);
        EXPECT_TRUE(screen().cells() == first);
        EXPECT_EQ(screen().cursor_row(), 24);
        EXPECT_EQ(screen().cursor_column(), 46);
    }
}

// The colours stay in force for every screen drawn after them.
TEST_F(MenuEngine, SetColoursRedrawsInTheNewColours) {
    const CellGrid first = first_showing();
    struct Case {
        const char* name;
        std::vector<std::string_view> keys;
    };
    const Case cases[] = {
        {"the menu again", {"6\r"}},
        {"a topic after it", {"6\r", "1\r"}},
        {"the inner menu", {"6\r", "5\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(c.keys), -1);
        int other = 0;
        for (const Cell& cell : screen().cells()) other += cell.attribute != yellow_on_blue;
        EXPECT_EQ(other, 0);
    }
    ASSERT_EQ(run({"6\r"}), -1);
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(screen().cells()[i].character, first[i].character) << "cell " << i;
}

TEST_F(MenuEngine, ExitEndsAtOnce) {
    for (std::string_view entry : {"30", "&H1E"}) {
        SCOPED_TRACE(std::string(entry));
        EXPECT_EQ(run({std::string(entry) + "\r"}), 0);
        EXPECT_EQ(host().waits, 1);
        // The menu is left as Enter left it, one row up: nothing else was drawn.
        EXPECT_EQ(row(7), outer_lines[0]);
        EXPECT_EQ(row(23), std::string(answer_prompt) + std::string(entry));
        EXPECT_EQ(row(24), "");
        EXPECT_TRUE(host().execs.empty());
    }
}

TEST_F(MenuEngine, MissingProgramIsAFatalError) {
    EXPECT_EQ(run({"4\r", "x"}), 1);
    EXPECT_TRUE(host().execs.empty());
    int report_row = 0;
    for (int r = 1; r <= viewport_rows; ++r)
        if (row(r).starts_with("File not found in module QAVTESTS at address ")) report_row = r;
    ASSERT_GT(report_row, 2);
    // The menu is still above the report: no footer or other screen came between.
    EXPECT_EQ(row(report_row - 2), std::string(answer_prompt) + "4");
}

TEST_F(MenuEngine, RunProgramHandsOverTheActionsFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qav-menu-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    const std::string stub = directory_ + "/STUB.EXE";
    std::ofstream(stub) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);

    EXPECT_NE(run({"7\r"}), -1);
    EXPECT_EQ(host().execs, std::vector<std::string>{stub});
    std::filesystem::remove_all(directory_);
}

std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

// A field of /proc/self/status in kB.
long status_kb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Runs body on a stack of its own, painted beforehand, and returns how deep body reached
// into it. The main thread's stack cannot tell: a few thousand small frames fit in what it
// already has.
std::size_t deepest_stack(std::function<void()> body) {
    constexpr std::size_t size = std::size_t{4} << 20;
    constexpr unsigned char paint = 0xA5;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 0;
    std::memset(memory, paint, size);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, memory, size);
    pthread_t thread;
    const auto start = [](void* call) -> void* {
        (*static_cast<std::function<void()>*>(call))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attributes, start, &body) == 0;
    if (started) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    const auto* bytes = static_cast<const unsigned char*>(memory);
    std::size_t untouched = 0;
    while (untouched < size && bytes[untouched] == paint) ++untouched;
    munmap(memory, size);
    return started ? size - untouched : 0;
}

// A thousand rounds through a topic and through the inner menu leave the program as after the
// first hundred: the same screen, no more heap kept, no deeper stack, no higher peak.
TEST_F(MenuEngine, AThousandPassesLeaveNoTrace) {
    const CellGrid first = first_showing();
    // One round: the one-page topic and its key, then the inner menu and back.
    std::string hundred_rounds;
    for (int i = 0; i < 100; ++i) hundred_rounds += "1\rx5\r1\r";

    // Each host goes before the measure, so that only what the program keeps is counted. All
    // keys of a hundred rounds arrive at one wait, so the host records few frames.
    auto rounds = [&](int hundreds) {
        int code = 0, waits = 0;
        const std::size_t stack = deepest_stack([&] {
            ScriptedHost scripted;
            for (int i = 0; i < hundreds; ++i) scripted.type_later(hundred_rounds);
            code = run_program_on(scripted, [] { run_menu(outer_menu); });
            waits = scripted.waits;
        });
        EXPECT_EQ(code, -1);
        EXPECT_EQ(waits, hundreds + 1);
        EXPECT_GT(stack, 0u);
        return stack;
    };
    const std::size_t stack_before = rounds(1);
    const std::size_t heap_before = heap_in_use();
    const long peak_before = status_kb("VmHWM");
    const std::size_t stack_after = rounds(10);
    const std::size_t heap_after = heap_in_use();
    EXPECT_TRUE(screen().cells() == first);
    EXPECT_EQ(screen().cursor_row(), 24);
    EXPECT_EQ(screen().cursor_column(), 46);

    // Blocks that malloc keeps cached for reuse count as in use, a few kB that vary with the
    // run; a block kept per round would add at least 28 kB over the 900 extra rounds.
    EXPECT_LT(heap_after, heap_before + 16 * 1024);
    EXPECT_LT(stack_after, stack_before + 1024);
    EXPECT_LT(status_kb("VmHWM"), peak_before + 1024);
}

}  // namespace
}  // namespace qav

namespace qav {
namespace {

TEST(LineEntries, AsTheMenusPrintThem) {
    struct Case {
        std::string_view line;
        std::vector<LineEntry> entries;
    };
    const Case cases[] = {
        {" 1. History of Synthetics11. Lifetime Air Filters", {{2, 25, 1}, {26, 49, 11}}},
        {"13. 2-Cycle Oil", {{1, 15, 13}}},
        {" 9. Change Oil Less!                                  29. Main Menu",
         {{2, 20, 9}, {55, 67, 29}}},
        {" 4  Color 2, 0           14. Color 0, 6               24. Color 7, 5",
         {{2, 14, 4}, {26, 39, 14}, {55, 68, 24}}},
        {" 9. Color 0, 9           19. Colo3 3, 7               29. Lex Play Menu",
         {{2, 14, 9}, {26, 39, 19}, {55, 71, 29}}},
        {"                                                      30. Exit to DOS   ",
         {{55, 69, 30}}},
        // Numbers that head no entry: in a sentence, past 30, after a digit, at the line's end.
        {"          The numbers 9 to 29 stand for nothing.", {}},
        {"    Volume 1, No. 1       January 1994", {}},
        {" 0. Nothing 31. Nothing 130. Nothing", {}},
        {"    Call 29", {}},
        {"========================================================================", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        EXPECT_EQ(line_entries(c.line), c.entries);
    }
}

// The host is told where each entry stands on the screen as it is now, following the lines
// as the screen scrolls, and that a click anywhere is a key at a footer.
TEST_F(MenuEngine, HostIsToldWhereTheEntriesStand) {
    const auto check_entries = [this](int rows_up) {
        const PointerTargets& t = host().pointer_targets;
        EXPECT_FALSE(t.any_key);
        std::vector<int> numbers;
        for (const PointerTarget& e : t.entries) {
            numbers.push_back(e.number);
            const std::string text = row_text(screen(), e.row);
            const std::string shown =
                text.substr(static_cast<std::size_t>(e.first_column - 1),
                            static_cast<std::size_t>(e.last_column - e.first_column + 1));
            EXPECT_TRUE(shown.starts_with(std::to_string(e.number) + ". ")) << shown;
            EXPECT_NE(shown.back(), ' ') << shown;
        }
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 30}));
        ASSERT_FALSE(t.entries.empty());
        EXPECT_EQ(t.entries.front().row, 10 - rows_up);
    };
    ASSERT_EQ(run({}), -1);
    check_entries(0);
    // A refused entry scrolls the menu up by three rows: the places go with it.
    ASSERT_EQ(run({"x\r"}), -1);
    EXPECT_EQ(row(21), std::string(answer_prompt) + "x");
    EXPECT_EQ(row(23), "Redo from start");
    check_entries(3);
    ASSERT_EQ(run({"1\r"}), -1);
    EXPECT_TRUE(host().pointer_targets.any_key);
    EXPECT_TRUE(host().pointer_targets.entries.empty());
    ASSERT_EQ(run({"1\r", "x"}), -1);
    check_entries(0);
}

// SGR pointer reports from a terminal, read by the same rule a console or a page uses.
std::string press(int row, int column) {
    return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
std::string release(int row, int column) {
    return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "m";
}
std::string click(int row, int column) {
    return press(row, column) + release(row, column);
}

TEST_F(MenuEngine, AClickChoosesAnEntryAndTurnsAPage) {
    // "5. The inner menu" on row 12, columns 5 to 21.
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int row;
        std::string shown;
    };
    const std::string inner = std::string(inner_lines[0]);
    const std::string outer = std::string(outer_lines[0]);
    const std::string one_page = std::string(one_page_lines[1]);
    const std::string invalid = "                         You entered an answer I can't";
    const Case cases[] = {
        {"a click on an entry", {click(12, 10)}, 6, inner},
        {"at its first column", {click(12, 5)}, 6, inner},
        {"at its last", {click(12, 21)}, 6, inner},
        {"beside it nothing",
         {click(12, 22), click(12, 4)},
         24,
         "                             Your answer is"},
        {"a drag off it nothing", {press(12, 10) + release(13, 10)}, 8, outer},
        {"a release without a press", {release(12, 10)}, 8, outer},
        {"another button", {"\x1b[<2;10;12M\x1b[<2;10;12m"}, 8, outer},
        {"a click at a footer is its key", {"1\r", click(3, 3)}, 8, outer},
        {"a double click acts once", {click(10, 10) + click(10, 10)}, 17, one_page},
        {"what is typed before a click stays before it", {"1" + click(12, 10)}, 16, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string_view> keys(c.keys.begin(), c.keys.end());
        ASSERT_EQ(run(keys), -1);
        EXPECT_EQ(row(c.row), c.shown);
    }
}

}  // namespace
}  // namespace qav
