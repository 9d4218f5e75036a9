// A full tune (31 pages, 63,487 entries) saved to and loaded from a real
// file through the DOS layer, as F2 and F3 do once the name is given. The
// goal is under 5 ms each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/files/tune_files.h"

namespace {

// Prepares the process once for both benchmarks: a private working folder, the DOS layer and a
// tune that fills the note memory. Later calls return at once and leave the tune as it is.
void FullTune() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base ? base : "/tmp") + "/muz-bench-XXXXXX";
    if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) std::abort();
    // The working folder and the environment are settled before dos::Init, so that the plain name
    // FULL.MUZ lands in the temporary folder.
    unsetenv("DOS_DRIVES");
    dos::Init();
    tune::ResetTuneState();
    tune::AllocateNoteMemory();
    tune::TuneState& t = tune::Tune();
    t.NoteCount = static_cast<uint16_t>(tune::Capacity());
    for (uint32_t i = 0; i < t.NoteCount; ++i)
        tune::EntryAt(static_cast<uint16_t>(i)) =
            tune::MakeNote(1 + i % 8, 1 + i % 12, i % 10, static_cast<uint16_t>(i));
    // A marker is kept twice, as a position and as an entry in the tune, and the two must agree.
    // It comes after the loop, which would otherwise overwrite entry 100 with a note.
    t.markers.pos[3] = 100;
    tune::EntryAt(100) = tune::MakeMarkerEntry('3');
}

void BM_SaveFullTune(benchmark::State& state) {
    FullTune();
    for (auto _ : state) {
        tune::OutputFile out;
        if (tune::CreateOutput("FULL.MUZ", out) != 0) state.SkipWithError("create");
        if (!tune::WriteTune(out, 0, tune::Tune().NoteCount - 1, false, false))
            state.SkipWithError("write");
    }
    state.SetBytesProcessed(state.iterations() * (36 + 4 * int64_t(tune::Tune().NoteCount)));
}
// Registered before the load benchmark, which reads the FULL.MUZ that this one leaves behind.
BENCHMARK(BM_SaveFullTune)->Unit(benchmark::kMillisecond);

void BM_LoadFullTune(benchmark::State& state) {
    FullTune();
    // Taken before the loop clears the tune, as the figure that each load has to restore.
    const uint16_t count = tune::Tune().NoteCount;
    for (auto _ : state) {
        dos::Handle h = -1;
        if (dos::Open("FULL.MUZ", dos::kRead, h) != 0) state.SkipWithError("open");
        tune::ClearTune();
        tune::Tune().current_note = 0;
        tune::ReadOutcome r = tune::ReadTuneFile(h, false);
        dos::Close(h);
        if (r.result != tune::ReadOutcome::kLoaded || tune::Tune().NoteCount != count)
            state.SkipWithError("load");
    }
    state.SetBytesProcessed(state.iterations() * (36 + 4 * int64_t(count)));
}
BENCHMARK(BM_LoadFullTune)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
