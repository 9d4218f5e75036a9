// How long the file services take on a folder as full as the tune
// chooser's list can get (500 names), with the case-blind lookups that a
// directory scan has to do.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"

namespace {

struct Folder {
    std::string path;
    explicit Folder(int files) {
        char tmpl[] = "/tmp/dos-bench-XXXXXX";
        path = mkdtemp(tmpl);
        for (int i = 0; i < files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "tune%04d.muz", i);
            if (FILE* f = std::fopen((path + "/" + name).c_str(), "w")) std::fclose(f);
        }
        setenv("DOS_DRIVES", ("C=" + path).c_str(), 1);
        dos::Init();
    }
    ~Folder() {
        std::string cmd = "rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0) std::perror("rm");
    }
};

void BM_FindAll(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        dos::FindData d;
        int n = 0;
        for (uint16_t rc = dos::FindFirst("*.MUZ", dos::kAttrDirectory, d); rc == dos::kOk;
             rc = dos::FindNext(d))
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FindAll)->Arg(50)->Arg(500);

// A lower-case host name: the exact probe misses and the folder is scanned.
void BM_OpenCaseBlind(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        dos::Handle h = -1;
        if (dos::Open("TUNE0042.MUZ", dos::kRead, h) == dos::kOk) dos::Close(h);
    }
}
BENCHMARK(BM_OpenCaseBlind)->Arg(50)->Arg(500);

// A new name in a full folder, as the mastering tool writes its show: the
// lookup has to prove that no case variant exists.
void BM_CreateNewName(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        dos::Handle h = -1;
        if (dos::Create("NEWNAME.PR2", 0, h) == dos::kOk) dos::Close(h);
        dos::Delete("NEWNAME.PR2");
    }
}
BENCHMARK(BM_CreateNewName)->Arg(50)->Arg(500);

void BM_MatchesMask(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dos::MatchesMask("B*.MUZ", "BACHFUGE.MUZ"));
}
BENCHMARK(BM_MatchesMask);

}  // namespace

BENCHMARK_MAIN();
