#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/backends/window/font.h"
#include "platform/backends/window/raster.h"

namespace {

// A busy screen: box drawing and text in several colours.
std::vector<pc::Cell> BusyScreen(uint8_t shift) {
    std::vector<pc::Cell> c(pc::kRows * pc::kCols);
    for (int i = 0; i < pc::kRows * pc::kCols; ++i) {
        const int row = i / pc::kCols, col = i % pc::kCols;
        const uint8_t ch = (row == 0 || row == 24)   ? 0xCD
                           : (col == 0 || col == 79) ? 0xBA
                                                     : static_cast<uint8_t>('A' + (i + shift) % 26);
        c[static_cast<std::size_t>(i)] = {ch, static_cast<uint8_t>((col / 10) % 2 ? 0x17 : 0x71)};
    }
    return c;
}

window::Font LoadFont() {
    window::Font f;
    std::string error;
    if (!window::LoadPsf(window::kVgaFontPath, f, error)) std::abort();
    return f;
}

// Every cell changed: what a new page costs before its upload.
void BM_FullFrameDraw(benchmark::State& state) {
    const window::Font font = LoadFont();
    window::Raster r;
    window::Prepare(r, font);
    std::vector<pc::Cell> a = BusyScreen(0), b = BusyScreen(1);
    window::Screen s;
    s.cursor.visible = false;
    bool flip = false;
    for (auto _ : state) {
        s.cells = (flip = !flip) ? a.data() : b.data();
        benchmark::DoNotOptimize(window::Draw(r, font, s, {}));
    }
}
BENCHMARK(BM_FullFrameDraw);

// One cell changed (a key label lighting up): the rest is compared, not drawn.
void BM_OneCellDraw(benchmark::State& state) {
    const window::Font font = LoadFont();
    window::Raster r;
    window::Prepare(r, font);
    std::vector<pc::Cell> c = BusyScreen(0);
    window::Screen s;
    s.cells = c.data();
    s.cursor.visible = false;
    window::Draw(r, font, s, {});
    uint8_t n = 0;
    for (auto _ : state) {
        c[12 * pc::kCols + 40].attr = (++n & 1) ? 0x71 : 0x1E;
        benchmark::DoNotOptimize(window::Draw(r, font, s, {}));
    }
}
BENCHMARK(BM_OneCellDraw);

// The picture scaled 3x into a 1920x1200 area (what a test or a full
// screen without a renderer would do).
void BM_FramedAtScale3(benchmark::State& state) {
    const window::Font font = LoadFont();
    window::Raster r;
    window::Prepare(r, font);
    std::vector<pc::Cell> c = BusyScreen(0);
    window::Screen s;
    s.cells = c.data();
    window::Draw(r, font, s, {});
    for (auto _ : state) benchmark::DoNotOptimize(window::Framed(r, 3, 1920, 1200));
}
BENCHMARK(BM_FramedAtScale3);

}  // namespace

BENCHMARK_MAIN();
