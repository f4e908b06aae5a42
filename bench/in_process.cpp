// The parts measured inside this process with Google Benchmark: printing a page or a menu on
// the screen model, and the frame writer's bytes for a change between two screens.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/screen/text_screen.h"
#include "core/terminal/frame_writer.h"
#include "framework/menu.h"
#include "framework/page.h"
#include "runtime/console.h"
#include "runtime/console_core.h"
#include "sections/lubricants/opening_pages.h"
#include "sections/wordplay/program.h"
#include "sections/wordplay/topics.h"
#include "tests/support/scripted_host.h"

namespace qav::bench {
namespace {

// The page routines print on the one console; here it stands on a host that shows nothing
// and has a key ready for each footer.
class PageBench {
  public:
    PageBench() { install_console(host_); }
    TextScreen& screen() { return console().screen(); }

    // The key the next footer takes, typed before the page is printed.
    void show_page(const Page& page) {
        host_.type_ahead(" ");
        qav::show_page(page);
    }
    // A menu as run_menu shows it, up to the prompt where the number is typed.
    void show_menu(const SectionMenu& menu) {
        qav::show_menu(menu);
        print_inline(answer_prompt);
    }

  private:
    testing::ScriptedHost host_;
};

Frame frame_of(const TextScreen& screen) {
    Frame frame;
    frame.cells = screen.cells();
    return frame;
}

Frame page_frame(const Page& page) {
    PageBench bench;
    bench.show_page(page);
    return frame_of(bench.screen());
}

Frame menu_frame(const SectionMenu& menu, std::uint8_t attribute) {
    PageBench bench;
    bench.screen().set_attribute(attribute);
    bench.show_menu(menu);
    Frame frame = frame_of(bench.screen());
    frame.cursor_row = bench.screen().cursor_row();
    frame.cursor_column = bench.screen().cursor_column();
    frame.cursor = CursorShape::Underline;
    return frame;
}

void BM_TextScreenPrintBannerPage(benchmark::State& state) {
    PageBench bench;
    for (auto _ : state) {
        bench.show_page(lubricants::banner_page);
        benchmark::DoNotOptimize(bench.screen().cells().data());
    }
}
BENCHMARK(BM_TextScreenPrintBannerPage)->MinTime(0.3);

void BM_TextScreenPrintScreenColorsMenu(benchmark::State& state) {
    PageBench bench;
    for (auto _ : state) {
        bench.show_menu(wordplay::screen_colors_menu);
        benchmark::DoNotOptimize(bench.screen().cells().data());
    }
}
BENCHMARK(BM_TextScreenPrintScreenColorsMenu)->MinTime(0.3);

// Alternates between two frames, so every render is a diff of one to the other.
void render_toggle(benchmark::State& state, const Frame& a, const Frame& b) {
    FrameScratch scratch;
    FrameWriter writer(false, scratch);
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
    render_toggle(state, page_frame(lubricants::banner_page),
                  page_frame(lubricants::first_notice_page));
}
BENCHMARK(BM_FrameWriterRenderPageDiff)->MinTime(0.3);

void BM_FrameWriterRenderHomonymPageDiff(benchmark::State& state) {
    render_toggle(state, page_frame(wordplay::homonyms_topic.pages[1]),
                  page_frame(wordplay::homonyms_topic.pages[2]));
}
BENCHMARK(BM_FrameWriterRenderHomonymPageDiff)->MinTime(0.3);

void BM_FrameWriterRenderRecolour(benchmark::State& state) {
    render_toggle(state, menu_frame(wordplay::screen_colors_menu, 0x01),
                  menu_frame(wordplay::screen_colors_menu, 0x10));
}
BENCHMARK(BM_FrameWriterRenderRecolour)->MinTime(0.3);

// A digit typed at the prompt of the blue menu, and rubbed out again: one cell each way.
void BM_FrameWriterRenderEcho(benchmark::State& state) {
    const Frame menu = menu_frame(wordplay::screen_colors_menu, 0x01);
    Frame typed = menu;
    typed.cells[static_cast<std::size_t>((menu.cursor_row - 1) * screen_columns +
                                         menu.cursor_column - 1)] = Cell{'2', 0x01};
    ++typed.cursor_column;
    render_toggle(state, menu, typed);
}
BENCHMARK(BM_FrameWriterRenderEcho)->MinTime(0.3);

void BM_FrameWriterFullRepaint(benchmark::State& state) {
    const Frame frame = page_frame(lubricants::banner_page);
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

}  // namespace
}  // namespace qav::bench
