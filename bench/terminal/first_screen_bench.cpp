// Time from starting the tune editor in a pseudo-terminal to its first
// screen (the title) on that terminal, with the sound device looked for as
// usual and with audio off. The terminal answers the start-up query as a
// VT terminal does at once.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string Melodeck() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
            "melodeck")
        .string();
}

// Milliseconds to the title frame, or -1.
double OneStart(const std::string& program, const char* audio_driver) {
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
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out;
    double ms = -1;
    bool answered = false;
    while (ms < 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buf[8192];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (!answered && out.find("\x1b[c") != std::string::npos) {
            const char reply[] = "\x1b[?62;c";
            if (write(fd, reply, sizeof reply - 1) < 0) break;
            answered = true;
        }
        // The title's bottom line is the last the first frame draws.
        if (out.find("notes.") != std::string::npos)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fd);
    return ms;
}

void BM_FirstScreen(benchmark::State& state) {
    const std::string program = Melodeck();
    const char* driver = state.range(0) ? nullptr : "no-such-driver";
    double worst = 0;
    for (auto _ : state) {
        const double ms = OneStart(program, driver);
        if (ms < 0) {
            state.SkipWithError("no title screen from melodeck");
            return;
        }
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
    }
    state.counters["worst_ms"] = worst;
}
// Arg 1: the sound device looked for (none on a machine without a card);
// 0: audio off.
BENCHMARK(BM_FirstScreen)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
