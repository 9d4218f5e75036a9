// How often mdsetup's threads wake while the moving block waits for a key
// (the key question): the block moves about 9 times a second, so the main
// thread should wake about as often. Read from the kernel's count of
// voluntary context switches over a stretch of two seconds, in tmux.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using namespace test_support;

// Voluntary switches of one thread, or of every thread of the process.
long Switches(const std::string& pid, bool all_threads) {
    long total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
        if (!all_threads && entry.path().filename() != pid) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

void BM_MdsetupKeyQuestionWakes(benchmark::State& state) {
    TempDir dir("mdsetup-wake");
    std::filesystem::copy_file(BuiltProgram("melodeck"), dir / "melodeck");
    Tmux tmux;
    const std::string run =
        "echo $$ > pid; exec env SDL_AUDIODRIVER=dummy " + Quote(BuiltProgram("mdsetup"));
    if (!tmux.Start("cd " + Quote(dir.path()) + " && sh -c " + Quote(run) + "; exec sleep 600")) {
        state.SkipWithError("cannot start tmux");
        return;
    }
    bool ready = tmux.ScreenHas("Black-and-White");
    tmux.Keys("Enter");
    ready = ready && tmux.ScreenHas("Quarter Note");
    tmux.Keys("Enter");
    ready = ready && tmux.ScreenHas("top-row 1 key");
    const std::string pid = Chomp(ReadText(dir / "pid"));
    if (!ready || pid.empty()) {
        state.SkipWithError("mdsetup did not reach the key question");
        return;
    }
    double main_rate = 0, all_rate = 0;
    for (auto _ : state) {
        const long main0 = Switches(pid, false), all0 = Switches(pid, true);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        main_rate = static_cast<double>(Switches(pid, false) - main0) / seconds;
        all_rate = static_cast<double>(Switches(pid, true) - all0) / seconds;
    }
    state.counters["main_wakes_per_s"] = main_rate;
    state.counters["all_threads_wakes_per_s"] = all_rate;
}

BENCHMARK(BM_MdsetupKeyQuestionWakes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
