// A 1 MB save to A: when A: is a 1.44 MB floppy image: created (or cut to
// nothing when there), written in the tune editor's 8 KB pages, closed (the
// image flushed to the host disk). The goal is under 20 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace {

constexpr std::size_t kSaveBytes = 1u << 20;
constexpr std::size_t kPageBytes = 8192;

void ImageDrive() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base ? base : "/tmp") + "/floppy-bench-XXXXXX";
    if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) std::abort();
    setenv("DOS_DRIVES", ("A=" + dir + "/save.img;C=" + dir).c_str(), 1);
    dos::Init();
    if (!dos::DriveExists(0)) std::abort();
}

void BM_SaveOneMegabyteToA(benchmark::State& state) {
    ImageDrive();
    std::vector<char> data(kSaveBytes);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 8192);
    for (auto _ : state) {
        dos::Handle h = -1;
        if (dos::Create("A:\\SAVE.MUZ", 0, h) != dos::kOk) state.SkipWithError("create");
        for (std::size_t at = 0; at < data.size(); at += kPageBytes) {
            std::size_t done = 0;
            if (dos::Write(h, data.data() + at, kPageBytes, done) != dos::kOk || done != kPageBytes)
                state.SkipWithError("write");
        }
        if (dos::Close(h) != dos::kOk) state.SkipWithError("close");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSaveBytes));
}
BENCHMARK(BM_SaveOneMegabyteToA)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
