// The whole-tune, block and marker commands on a full tune of 63,487
// entries (goal: each under 10 ms): the work after the questions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "platform/state/recovery.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/editor/history.h"
#include "tune/editor/whole_tune.h"
#include "tune/files/tune_files.h"

namespace {

constexpr uint16_t kFull = 63487;

// All-different notes; every third entry a rest and every pair of
// neighbours alike where `alike`, so Zap and Join have work everywhere.
void Fill(uint16_t count, bool alike = false) {
    static bool ready = false;
    if (!ready) {
        dos::SetFreeMemory(tune::kMemoryReserve + tune::kPageCost * 31 + 10);
        tune::AllocateNoteMemory();
        ready = true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t k = alike ? i / 2 : i;
        tune::EntryAt(static_cast<uint16_t>(i)) =
            !alike && i % 3 == 2
                ? tune::MakeRest(static_cast<uint16_t>(10 + i % 90))
                : tune::MakeNote(static_cast<uint8_t>(1 + k % 8), static_cast<uint8_t>(1 + k % 12),
                                 static_cast<uint8_t>(k % 10),
                                 static_cast<uint16_t>(10 + i % 5000));
    }
    tune::TuneState& t = tune::Tune();
    t.NoteCount = count;
    t.current_note = 0;
    t.block_shown = false;
    for (int m = 0; m < 10; ++m) {
        const uint32_t pos = count / 10u * static_cast<uint32_t>(m) + 3;
        t.markers.pos[m] = static_cast<uint16_t>(pos);
        tune::EntryAt(t.markers.pos[m]) = tune::MakeMarkerEntry(static_cast<char>('0' + m));
    }
}

template <typename Command>
void RunOnFullTune(benchmark::State& state, Command command) {
    Fill(kFull);
    for (auto _ : state) {
        command();
        benchmark::DoNotOptimize(tune::EntryAt(kFull - 1));
    }
}

void BM_Transpose(benchmark::State& state) {
    int k = 1;
    RunOnFullTune(state, [&] { tune::TransposeNotes(0, kFull - 1, k = -k); });
}
BENCHMARK(BM_Transpose)->Unit(benchmark::kMicrosecond);

void BM_Tempo(benchmark::State& state) {
    RunOnFullTune(state, [] { tune::ChangeTempoOf(0, kFull - 1, 150); });
}
BENCHMARK(BM_Tempo)->Unit(benchmark::kMicrosecond);

void BM_RoundLengths(benchmark::State& state) {
    RunOnFullTune(state, [] { tune::RoundLengthsOf(0, kFull - 1, 120); });
}
BENCHMARK(BM_RoundLengths)->Unit(benchmark::kMicrosecond);

void BM_SetLengths(benchmark::State& state) {
    RunOnFullTune(state, [] { tune::SetLengthsOf(0, kFull - 1, 360); });
}
BENCHMARK(BM_SetLengths)->Unit(benchmark::kMicrosecond);

// Zap and Join shorten the tune: a fresh one before each run.
void BM_ZapRests(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fill(kFull);
        state.ResumeTiming();
        tune::ZapRestsIn(0, kFull - 1);
    }
    state.counters["removed"] = kFull - tune::Tune().NoteCount;
}
BENCHMARK(BM_ZapRests)->Unit(benchmark::kMicrosecond);

void BM_JoinIdentical(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fill(kFull, true);
        state.ResumeTiming();
        tune::JoinIdenticalIn(0, kFull - 1);
    }
    state.counters["removed"] = kFull - tune::Tune().NoteCount;
}
BENCHMARK(BM_JoinIdentical)->Unit(benchmark::kMicrosecond);

// A block of 20,000 notes copied to the start of a tune that it then fills.
void BM_CopyBlock(benchmark::State& state) {
    constexpr int kBlock = 20000;
    Fill(kFull - kBlock);
    tune::TuneState& t = tune::Tune();
    for (auto _ : state) {
        t.block_begin = 10000;
        t.block_end = 10000 + kBlock - 1;
        t.block_shown = true;
        t.current_note = 1;
        tune::CopyBlock();
        state.PauseTiming();
        Fill(kFull - kBlock);  // back as it was
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyBlock)->Unit(benchmark::kMicrosecond);

void BM_DeleteBlock(benchmark::State& state) {
    constexpr int kBlock = 20000;
    tune::TuneState& t = tune::Tune();
    for (auto _ : state) {
        state.PauseTiming();
        Fill(kFull);
        t.block_begin = 100;
        t.block_end = 100 + kBlock - 1;
        state.ResumeTiming();
        tune::DeleteBlockNotes();
    }
}
BENCHMARK(BM_DeleteBlock)->Unit(benchmark::kMicrosecond);

// Undo and redo of a whole-tune zap and of a 20,000-note block copy on a
// full tune (goal: each under 2 ms); one iteration is an undo and a redo.
template <typename Command>
void UndoRedo(benchmark::State& state, const char* name, uint32_t first, uint32_t end,
              Command command) {
    tune::ClearHistory();
    tune::BeginStep(name);
    tune::WillChangeEntries(first, end);
    command();
    tune::EndStep();
    std::string done;
    for (auto _ : state) {
        tune::UndoStep(done);
        tune::RedoStep(done);
    }
    state.counters["step_bytes"] = static_cast<double>(tune::HistoryBytes());
}

void BM_UndoRedoZap(benchmark::State& state) {
    Fill(kFull);
    UndoRedo(state, "Zap rests", 0, kFull, [] { tune::ZapRestsIn(0, kFull - 1); });
}
BENCHMARK(BM_UndoRedoZap)->Unit(benchmark::kMicrosecond);

void BM_UndoRedoCopyBlock(benchmark::State& state) {
    constexpr int kBlock = 20000;
    Fill(kFull - kBlock);
    tune::TuneState& t = tune::Tune();
    t.block_begin = 10000;
    t.block_end = 10000 + kBlock - 1;
    t.block_shown = true;
    t.current_note = 1;
    UndoRedo(state, "Copy block", 1, 1, [] { tune::CopyBlock(); });
}
BENCHMARK(BM_UndoRedoCopyBlock)->Unit(benchmark::kMicrosecond);

// The recovery copy of a full tune: the bytes made and written whole
// (temporary, sync, rename) in a state folder of its own (goal: under 5 ms).
void BM_RecoveryCopy(benchmark::State& state) {
    Fill(kFull);
    char folder[] = "/tmp/recovery-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_STATE_HOME", folder, 1);
    std::string error;
    if (!state::OpenRecovery("melodeck", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        state::KeepCopy(tune::WholeTuneBytes(), "SONG.MUZ");
        state::WriteCopyNow();
    }
    state::CloseRecovery(false);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecoveryCopy)->Unit(benchmark::kMillisecond);

}  // namespace
