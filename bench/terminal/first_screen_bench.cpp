// Time from starting a program in a pseudo-terminal to the last byte of its
// first screen: the tune editor (its title) with the sound device looked for
// as usual and with audio off, and beside it `vim -u NONE` in the same kind
// of terminal, the two started in turn. The terminal answers the start-up
// query as a VT terminal does at once.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Melodeck() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
            "melodeck")
        .string();
}

// A screen is done when nothing more comes for this long.
constexpr int kQuietMs = 150;

// Milliseconds from the start to the last byte before the output went
// quiet, or -1. `done` names text the first screen ends with, if known.
double OneStart(const std::vector<std::string>& argv, const char* audio_driver,
                const char* done = nullptr) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int fd = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
    if (pid < 0) return -1;
    if (pid == 0) {
        if (audio_driver)
            setenv("SDL_AUDIODRIVER", audio_driver, 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        setenv("TERM", "xterm", 1);
        unsetenv("SPEAKER_WAV");
        if (chdir(std::filesystem::temp_directory_path().c_str()) != 0) _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    std::string out;
    double last_ms = -1;
    bool answered = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, last_ms < 0 ? 5000 : kQuietMs) <= 0) break;
        char buf[8192];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        last_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                      .count();
        out.append(buf, static_cast<std::size_t>(n));
        if (!answered && out.find("\x1b[c") != std::string::npos) {
            const char reply[] = "\x1b[?62;c";
            if (write(fd, reply, sizeof reply - 1) < 0) break;
            answered = true;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fd);
    if (done != nullptr && out.find(done) == std::string::npos) return -1;
    return last_ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Arg 1: the sound device looked for (none on a machine without a card);
// 0: audio off. Each start of the tune editor is paired with one of vim.
void BM_FirstScreen(benchmark::State& state) {
    const std::vector<std::string> melodeck = {Melodeck()};
    const std::vector<std::string> vim = {"/usr/bin/vim", "-u", "NONE"};
    const bool have_vim = access(vim[0].c_str(), X_OK) == 0;
    const char* driver = state.range(0) ? nullptr : "no-such-driver";
    std::vector<double> own, theirs, ratio;
    for (auto _ : state) {
        // The title's bottom line is the last the first frame draws.
        const double ms = OneStart(melodeck, driver, "notes.");
        if (ms < 0) {
            state.SkipWithError("no title screen from melodeck");
            return;
        }
        state.SetIterationTime(ms / 1000);
        own.push_back(ms);
        if (!have_vim) continue;
        state.PauseTiming();
        const double v = OneStart(vim, driver);
        state.ResumeTiming();
        if (v > 0) {
            theirs.push_back(v);
            ratio.push_back(ms / v);
        }
    }
    state.counters["median_ms"] = Median(own);
    state.counters["worst_ms"] = *std::max_element(own.begin(), own.end());
    if (!theirs.empty()) {
        state.counters["vim_median_ms"] = Median(theirs);
        state.counters["x_vim"] = Median(ratio);
    }
}
BENCHMARK(BM_FirstScreen)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
