// Mastering a large show against cp -r of the same files, with the peak
// memory of each run. Build the show once, then time whole program runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/showdump/script_text.h"

namespace {

namespace fs = std::filesystem;

// Numbered scripts start at 1, so 300 means MAIN.PRO plus S1.PRO to S299.PRO.
constexpr int kScripts = 300;
constexpr int kFiles = 200;
constexpr std::size_t kFileSize = 500 * 1024;  // 200 x 500 KB = 100 MB

// Everything a run makes lies under root: src holds the show, and the benchmarks put their dst and
// copy folders beside it, so removing root clears it all.
struct Show {
    std::string root;
    std::string src;
};

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const Show& BigShow() {
    // The show is built once, on the first call. Both benchmarks make that call before their loop,
    // which keeps the building out of the measured time.
    static Show show = [] {
        Show s;
        std::string pattern = (fs::temp_directory_path() / "diskwright-bench-XXXXXX").string();
        s.root = mkdtemp(pattern.data());
        s.src = s.root + "/src";
        fs::create_directories(s.src);
        std::string data(kFileSize, '\0');
        for (int f = 0; f < kFiles; ++f) {
            // Bytes step by 31 and wrap at 256, shifted by the file number: file 0 starts 0, 31,
            // 62 and file 1 starts 1, 32, 63. With 200 files, fewer than 256, no two have the same
            // content.
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + f);
            Write(s.src + "/F" + std::to_string(f) + ".GX2", data);
        }
        Write(s.src + "/ZENPLAY.EXE", std::string(60000, 'Z'));
        std::string main;
        for (int n = 1; n < kScripts; ++n) main += "16 's" + std::to_string(n) + ".pro'\n";
        main += "end\n";
        std::vector<uint8_t> bytes;
        std::string error;
        showfiles::BuildScript(main, bytes, error);
        Write(s.src + "/MAIN.PRO", std::string(bytes.begin(), bytes.end()));
        for (int n = 1; n < kScripts; ++n) {
            std::string d;
            // Script n names three neighbouring pictures: script 1 takes 3, 4 and 5, and script 67
            // wraps round to 1, 2 and 3. The 897 references cover all 200 pictures, each at least
            // four times.
            for (int k = 0; k < 3; ++k)
                d += "41 'Pic,f" + std::to_string((n * 3 + k) % kFiles) + ".gx2'\n";
            d += "11 'hello'\nend\n";
            showfiles::BuildScript(d, bytes, error);
            Write(s.src + "/S" + std::to_string(n) + ".PRO",
                  std::string(bytes.begin(), bytes.end()));
        }
        return s;
    }();
    return show;
}

// Runs a program in the show's source folder; returns its peak RSS in KB
// and adds the processor time it took (user and system) to cpu_ms.
long RunIn(const Show& show, const std::vector<std::string>& argv, const std::string& input,
           const std::string& drives, double& cpu_ms) {
    int in_pipe[2];
    if (pipe(in_pipe) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        // The child has to drop its own copy of the write end, or its standard input would never
        // reach end of file.
        close(in_pipe[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // _exit leaves without running the exit handlers and stdio flushes that the child
        // inherited from the benchmark process.
        if (chdir(show.src.c_str()) != 0) _exit(120);
        setenv("DOS_DRIVES", drives.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(121);
    }
    close(in_pipe[0]);
    if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) return -1;
    close(in_pipe[1]);
    int status = 0;
    struct rusage usage = {};
    // wait4 reports the usage of this one child, so the peak memory of an earlier run cannot leak
    // into this figure.
    wait4(pid, &status, 0, &usage);
    cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) ? usage.ru_maxrss : -1;
}

void BM_Diskwright(benchmark::State& state) {
    const Show& show = BigShow();
    const std::string dst = show.root + "/dst";
    long rss = 0;
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run starts from an empty target folder, prepared while the clock is stopped.
        fs::remove_all(dst);
        fs::create_directories(dst);
        state.ResumeTiming();
        rss = RunIn(show, {DISKWRIGHT_PROGRAM}, "main\nd\ngo\nn\ny", "C=" + show.src + ";D=" + dst,
                    cpu_ms);
    }
    state.counters["cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
    // The library has to be at least as large as all the pictures together, 200 x 512,000 =
    // 102,400,000 bytes, so a run that stopped early is not reported as a fast one.
    if (fs::file_size(dst + "/SHOW/ZENTROPE.SLB") < kFiles * kFileSize)
        state.SkipWithError("library too small");
    state.counters["peak_rss_kb"] = static_cast<double>(rss);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * kFileSize);
}

void BM_CpR(benchmark::State& state) {
    const Show& show = BigShow();
    const std::string dst = show.root + "/copy";
    long rss = 0;
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The target must be absent, not just empty: cp -r into an existing folder would create
        // copy/src instead.
        fs::remove_all(dst);
        state.ResumeTiming();
        rss = RunIn(show, {"cp", "-r", show.src, dst}, "", "", cpu_ms);
    }
    state.counters["cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
    state.counters["peak_rss_kb"] = static_cast<double>(rss);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * kFileSize);
}

// The work happens in a child process, which this process's own CPU clock does not see, hence real
// time.
BENCHMARK(BM_Diskwright)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (!std::getenv("KEEP_SHOW")) fs::remove_all(BigShow().root, ec);
    return 0;
}
