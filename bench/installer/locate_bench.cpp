// How long finding the block takes in a file the size of the built tune
// editor: early in the file, and late where both passes run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "installer/installer_state.h"
#include "installer/locate_block.h"
#include "installer/settings.h"
#include "installer/tests/target_file.h"

namespace {

void LocateIn(benchmark::State& state, std::size_t notice_at) {
    installer_test::Scratch scratch = installer_test::MakeScratch();
    const std::size_t size = 3u << 20;
    installer_test::WriteFile(scratch.dir + "/MELODECK.EXE",
                              installer_test::TargetFile(size, notice_at));
    dos::Init();
    for (auto _ : state) {
        installer::ResetState();
        bool found = installer::LocateBlock();
        benchmark::DoNotOptimize(found);
        if (!found) state.SkipWithError("block not found");
    }
    installer::ResetState();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(notice_at));
    installer_test::RemoveScratch(scratch);
}

void BM_BlockNearTheStart(benchmark::State& state) {
    LocateIn(state, 350000);
}
// 200 bytes before a piece end: the first pass reads up to here, the second again.
void BM_BlockAtTheEndNeedingBothPasses(benchmark::State& state) {
    LocateIn(state, (3u << 20) - 32768 - 200);
}

BENCHMARK(BM_BlockNearTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockAtTheEndNeedingBothPasses)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
