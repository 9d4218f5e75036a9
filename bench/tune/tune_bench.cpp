/*
 * Times the painting of text pages and the playing of a long run of note entries. Each benchmark
 * sets up its input before the timed loop, so the cost of setup stays out of the result. The item
 * counts turn the timings into pages or entries per second.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "dosui/images.h"
#include "dosui/paint_image.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace {

void BM_PaintFullPage(benchmark::State& state) {
    // The first argument is the image number and the second the mono flag, so {12, 1} paints page
    // 12 in mono.
    const uint8_t* page = dosui::PageImage(static_cast<int>(state.range(0)));
    const bool mono = state.range(1) != 0;
    std::vector<pc::Cell> screen(pc::kRows * pc::kCols);
    for (auto _ : state) {
        dosui::PaintImageTo(screen.data(), page, mono, false);
        // Makes the painted cells count as used, so the optimizer cannot drop the painting.
        benchmark::DoNotOptimize(screen.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintFullPage)->Args({12, 0})->Args({12, 1})->Args({11, 0})->Args({13, 0});

void BM_PaintThroughTheTextBuffer(benchmark::State& state) {
    const uint8_t* page = dosui::PageImage(12);
    for (auto _ : state) dosui::PaintImage(page, false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintThroughTheTextBuffer);

// With no machine installed, delays and tones cost nothing: what is left is
// PlayRange's own work per entry (fetch, split, tone calls, key test).
void BM_PlayRangePerEntry(benchmark::State& state) {
    dos::SetFreeMemory(tune::kMemoryReserve + tune::kPageCost * 31 + 10);
    tune::AllocateNoteMemory();
    tune::BuildPitchTables();
    const uint16_t n = 60000;
    const bool markers = state.range(0) != 0;
    // The three moduli 8, 13 and 11 share no factor, so a combination of values comes back only
    // after 8 * 13 * 11 = 1144 entries.
    for (uint16_t i = 0; i < n; ++i)
        tune::EntryAt(i) = markers ? tune::MakeMarkerEntry('0')
                                   : tune::MakeNote(static_cast<uint8_t>(1 + i % 8),
                                                    static_cast<uint8_t>(1 + i % 13),
                                                    static_cast<uint8_t>(i % 11), 120);
    tune::Tune().NoteCount = n;
    for (auto _ : state) {
        uint16_t pos = 0;
        // The last index is n - 1 = 59999, which makes n entries per iteration for the item count.
        tune::PlayRange(pos, n - 1);
        benchmark::DoNotOptimize(pos);
    }
    state.SetItemsProcessed(state.iterations() * n);
    tune::FreeNoteMemory();
}
BENCHMARK(BM_PlayRangePerEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
