/*
 * Measures the terminal backend in both directions: how long the renderer takes to turn a screen
 * of cells into output, and how long the decoder takes to turn key sequences into input events.
 * The update benchmarks draw a busy screen once, untimed, then keep the same renderer, so the
 * timed calls start from a frame it has already seen. The first-frame and start-up ones make a new
 * renderer in each iteration instead. The "bytes" counter is the length of the last iteration's
 * output, not a sum.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "platform/backends/terminal/decoder.h"
#include "platform/backends/terminal/renderer.h"

namespace {

using Cells = std::array<pc::Cell, pc::kRows * pc::kCols>;

// A busy screen: box drawing and text in several colours, like the tune
// editor's main screen.
Cells BusyScreen() {
    Cells c{};
    for (int i = 0; i < pc::kRows * pc::kCols; ++i) {
        int row = i / pc::kCols, col = i % pc::kCols;
        uint8_t ch = (row == 0 || row == 24)   ? 0xCD
                     : (col == 0 || col == 79) ? 0xBA
                                               : static_cast<uint8_t>('A' + (i % 26));
        // Below the top two rows the attribute switches every ten columns: columns 0 to 9 get
        // 0x71, 10 to 19 get 0x17, so a full draw has to change colour many times along a row.
        c[static_cast<std::size_t>(i)] = {ch, static_cast<uint8_t>(row < 2          ? 0x1E
                                                                   : (col / 10) % 2 ? 0x17
                                                                                    : 0x71)};
    }
    return c;
}

// The frame only points at the cells, so the array must outlive the Render call that uses it.
terminal::Frame FrameOf(const Cells& c, bool cursor_shown = true) {
    terminal::Frame f;
    f.cells = c.data();
    f.cursor = {21, 1, 6, 7, cursor_shown};
    return f;
}

void BM_FirstFrame(benchmark::State& state) {
    Cells c = BusyScreen();
    std::size_t bytes = 0;
    for (auto _ : state) {
        terminal::Renderer r;
        std::string s = terminal::Render(r, FrameOf(c));
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstFrame);

// Frames after the first, each after change(cells, n) with n counting up.
template <typename Change>
void RenderChanges(benchmark::State& state, Change change, bool cursor_shown = true) {
    Cells c = BusyScreen();
    terminal::Renderer r;
    // Drawn before the loop so that the cost of a full first frame stays out of the timings.
    terminal::Render(r, FrameOf(c, cursor_shown));
    std::size_t bytes = 0;
    uint8_t flip = 0;
    for (auto _ : state) {
        change(c, flip);
        std::string s = terminal::Render(r, FrameOf(c, cursor_shown));
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_OneCellChange(benchmark::State& state) {
    RenderChanges(state, [](Cells& c, uint8_t& flip) {
        // The digit runs 0 to 7 and starts again. The wrap of flip from 255 to 0 also goes from 7
        // to 0, so the cell differs from the previous frame in every iteration.
        c[12 * pc::kCols + 40].ch = static_cast<uint8_t>('0' + (flip++ & 7));
    });
}
BENCHMARK(BM_OneCellChange);

// The piano's main screen: its cursor is hidden, so nothing moves it back.
void BM_OneCellChangeCursorHidden(benchmark::State& state) {
    RenderChanges(
        state,
        [](Cells& c, uint8_t& flip) {
            c[12 * pc::kCols + 40].ch = static_cast<uint8_t>('0' + (flip++ & 7));
        },
        false);
}
BENCHMARK(BM_OneCellChangeCursorHidden);

// Start-up: the blanking at start and the program's first screen, which
// is drawn on the blank one rather than after a blank frame of its own.
void BM_StartAndFirstScreen(benchmark::State& state) {
    Cells c = BusyScreen();
    std::size_t bytes = 0;
    for (auto _ : state) {
        terminal::Renderer r;
        std::string s = terminal::StartOnBlank(r, pc::kRows, pc::kCols);
        s += terminal::Render(r, FrameOf(c, false));
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StartAndFirstScreen);

void BM_StatusLineChange(benchmark::State& state) {
    RenderChanges(state, [](Cells& c, uint8_t& flip) {
        // Moves each letter of the row on by one, so the whole row differs from the frame before:
        // column 0 shows b, then c.
        ++flip;
        for (int col = 0; col < pc::kCols; ++col)
            c[static_cast<std::size_t>(col)] = {static_cast<uint8_t>('a' + (col + flip) % 26),
                                                0x71};
    });
}
BENCHMARK(BM_StatusLineChange);

void BM_NoChange(benchmark::State& state) {
    Cells c = BusyScreen();
    terminal::Renderer r;
    terminal::Render(r, FrameOf(c));
    for (auto _ : state) benchmark::DoNotOptimize(terminal::Render(r, FrameOf(c)));
}
BENCHMARK(BM_NoChange);

void BM_DecodeKittyKeys(benchmark::State& state) {
    std::string burst;
    // In the kitty keyboard protocol these are press, repeat and release of q (code 113) without
    // modifiers.
    for (int i = 0; i < 100; ++i) burst += "\x1b[113u\x1b[113;1:2u\x1b[113;1:3u";
    std::size_t events = 0;
    for (auto _ : state) {
        terminal::Decoder d;
        terminal::Feed(d, burst, 0, [&](const terminal::Input&) { ++events; });
    }
    // The count already covers all iterations, so it isn't multiplied by them.
    state.SetItemsProcessed(static_cast<int64_t>(events));
}
BENCHMARK(BM_DecodeKittyKeys);

}  // namespace

BENCHMARK_MAIN();
