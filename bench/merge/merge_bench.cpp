// Four voices of 63,487 entries each (the longest tune note memory holds)
// merged through real files by the DOS layer, once the questions are
// answered: the checks and the write, Fugue and Harmony. The goal is under
// 50 ms each. Memory: the process's peak resident size after merges of short
// and of long voices (the files are written a record at a time, so nothing
// else grows with the voices); the buffers are fixed, so it must not grow.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/scratch_folder.h"
#include "merge_state.h"
#include "platform/dos/dos.h"
#include "tune/core/tune_data.h"

namespace {

constexpr int kVoices = 4;

void Folder() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    if (chdir(bench::ScratchFolder("merge-bench").c_str()) != 0) std::abort();
    unsetenv("DOS_DRIVES");
    dos::Init();
}

// Voice v of n notes of 400 ms, named by its length.
std::string WriteVoice(int v, int n) {
    const std::string name = "V" + std::to_string(n) + "_" + std::to_string(v) + ".MUZ";
    std::ofstream out(name, std::ios::binary);
    char header[36] = {};
    for (int i = 0; i < 20; ++i) header[i] = '\xFF';
    header[20] = static_cast<char>(n & 0xFF);
    header[21] = static_cast<char>(n >> 8);
    out.write(header, sizeof header);
    for (int i = 0; i < n; ++i) {
        const tune::MuzNote e = tune::MakeNote(static_cast<uint8_t>(v), 1 + i % 12, i % 11, 400);
        out.write(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return name;
}

// The state ChooseVoices leaves: the voices open, the output named.
void OpenVoices(int n) {
    Folder();
    tune::ResetMerge();
    tune::MergeState& m = tune::Merge();
    m.voices = kVoices;
    for (int v = 0; v < kVoices; ++v) {
        m.voice[v].name = WriteVoice(v + 1, n);
        if (dos::Open(m.voice[v].name, dos::kRead, m.voice[v].file) != 0) std::abort();
    }
    m.output_name = "OUT.MUZ";
}

bool Fugue() {
    return tune::CheckNoteLengths() && tune::CheckNoteCounts() && tune::WriteFugue();
}
bool Harmony() {
    // The divisor as offered.
    return tune::ScanVoices() && tune::WriteHarmony();
}

void Run(benchmark::State& state, bool (*merge)()) {
    const int n = static_cast<int>(state.range(0));
    OpenVoices(n);
    for (auto _ : state)
        if (!merge()) state.SkipWithError("merge refused");
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.counters["peak_rss_kb"] = static_cast<double>(use.ru_maxrss);
    state.counters["state_bytes"] = sizeof(tune::MergeState);
    state.SetItemsProcessed(state.iterations() * kVoices * n);
    tune::ResetMerge();
}

void BM_Fugue(benchmark::State& state) {
    Run(state, Fugue);
}
void BM_Harmony(benchmark::State& state) {
    Run(state, Harmony);
}
BENCHMARK(BM_Fugue)->Arg(1000)->Arg(63487)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Harmony)->Arg(1000)->Arg(63487)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
