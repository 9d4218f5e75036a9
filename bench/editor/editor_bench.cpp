#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dosui/paint_image.h"
#include "platform/backends/terminal/renderer.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/editor/grid.h"

namespace {

// A full note memory of all-different notes, the editor frame on screen.
void SetUp(uint16_t notes) {
    static bool ready = false;
    if (!ready) {
        dos::SetFreeMemory(tune::kMemoryReserve + tune::kPageCost * 31 + 10);
        tune::AllocateNoteMemory();
        ready = true;
    }
    for (uint32_t i = 0; i < notes; ++i)
        tune::EntryAt(static_cast<uint16_t>(i)) =
            i % 17 == 0 ? tune::MakeRest(static_cast<uint16_t>(10 + i % 5000))
                        : tune::MakeNote(
                              static_cast<uint8_t>(1 + i % 8), static_cast<uint8_t>(1 + i % 12),
                              static_cast<uint8_t>(i % 10), static_cast<uint16_t>(10 + i % 5000));
    tune::Tune().NoteCount = notes;
    dosui::ShowPage(13);
}

terminal::Frame Screen() {
    terminal::Frame f;
    f.cells = pc::TextBuffer();
    f.cursor = {1, 1, 6, 7, false};
    return f;
}

// DrawGrid of one screen after another, each frame rendered as the terminal
// gets it: every cell's characters change.
void BM_DrawGridFull(benchmark::State& state) {
    SetUp(6000);
    terminal::Renderer r;
    terminal::Render(r, Screen());
    std::size_t bytes = 0;
    int top = 0;
    for (auto _ : state) {
        top = (top + 60) % 5940;
        tune::DrawGrid(top);
        std::string s = terminal::Render(r, Screen());
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DrawGridFull);

// DrawGrid alone: the writes into the text buffer.
void BM_DrawGridOnly(benchmark::State& state) {
    SetUp(6000);
    int top = 0;
    for (auto _ : state) {
        top = (top + 60) % 5940;
        tune::DrawGrid(top);
        benchmark::DoNotOptimize(pc::TextBuffer());
    }
}
BENCHMARK(BM_DrawGridOnly);

// One step of the highlight to the right and what the terminal is sent:
// the old cell gets its look back, the new one is lit.
void BM_CursorMove(benchmark::State& state) {
    SetUp(600);
    tune::DrawGrid(0);
    tune::ShowCurrent(0);
    terminal::Renderer r;
    terminal::Render(r, Screen());
    std::size_t bytes = 0;
    int cell = 0;
    for (auto _ : state) {
        tune::RestoreCell(cell);
        cell = (cell + 1) % 59;
        tune::ShowCurrent(cell);
        std::string s = terminal::Render(r, Screen());
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CursorMove);

}  // namespace

BENCHMARK_MAIN();
