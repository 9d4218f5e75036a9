// Mastering a show into a folder against cp -r of the same files: whole
// program runs, Diskwright and cp taking turns, at three show sizes. Prints
// the median wall and processor time of each and the median of the ratios
// of each pair, with Diskwright's peak memory.
//
//   diskwright_bench [--runs N] [--keep] [--with-rm] [SCRIPTS ...]   (default 10 251 1000)
//
// --keep leaves the shows in place and prints their folders, so the same
// runs can be timed by other tools. --with-rm times each side deleting its
// own output first, in a shell of its own (rm -rf of the show folder and
// batch file, or of cp's copy); without it the bench deletes them untimed.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/showdump/script_text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxPictures = 120;
constexpr std::size_t kPictureSize = 500 * 1024;  // 120 x 500 KB = 60 MB

struct Show {
    std::string root, src;
    int scripts = 0;
    int pictures = 0;
};

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WriteScript(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!showfiles::BuildScript(text, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    Write(path, std::string(bytes.begin(), bytes.end()));
    return true;
}

// MAIN.PRO and S1..S(n-1), each showing three pictures. A script holds at
// most 401 records, so MAIN chains to the first 300 and each S(k) to S(k+300).
bool MakeShow(int scripts, Show& s) {
    constexpr int kFanOut = 300;
    std::string pattern = (fs::temp_directory_path() / "diskwright-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    s.root = pattern;
    s.src = s.root + "/src";
    s.scripts = scripts;
    s.pictures = std::min(kMaxPictures, 3 * (scripts - 1));
    fs::create_directories(s.src);
    std::string data(kPictureSize, '\0');
    for (int f = 0; f < s.pictures; ++f) {
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + f);
        Write(s.src + "/F" + std::to_string(f) + ".GX2", data);
    }
    Write(s.src + "/ZENPLAY.EXE", std::string(60000, 'Z'));
    std::string main;
    for (int n = 1; n < scripts && n <= kFanOut; ++n)
        main += "16 's" + std::to_string(n) + ".pro'\n";
    if (!WriteScript(s.src + "/MAIN.PRO", main + "end\n")) return false;
    for (int n = 1; n < scripts; ++n) {
        std::string d;
        for (int k = 0; k < 3; ++k)
            d += "41 'Pic,f" + std::to_string((n * 3 + k) % s.pictures) + ".gx2'\n";
        if (n + kFanOut < scripts) d += "16 's" + std::to_string(n + kFanOut) + ".pro'\n";
        if (!WriteScript(s.src + "/S" + std::to_string(n) + ".PRO", d + "11 'hello'\nend\n"))
            return false;
    }
    return true;
}

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Run {
    double wall_ms = 0, cpu_ms = 0;
    long peak_kb = 0;
    bool ok = false;
};

// One whole program run in the show's source folder, input on a pipe.
Run RunIn(const Show& show, const std::vector<std::string>& argv, const std::string& input,
          const std::string& drives) {
    Run r;
    int in_pipe[2];
    if (pipe(in_pipe) != 0) return r;
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        close(in_pipe[0]);
        close(in_pipe[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(show.src.c_str()) != 0) _exit(120);
        if (!drives.empty()) setenv("DOS_DRIVES", drives.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(121);
    }
    close(in_pipe[0]);
    const bool fed = input.empty() || write(in_pipe[1], input.data(), input.size()) >= 0;
    close(in_pipe[1]);
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    r.wall_ms = Now() - start;
    r.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    r.peak_kb = usage.ru_maxrss;
    r.ok = fed && WIFEXITED(status);
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Measure(const Show& show, int runs, bool with_rm) {
    const std::string dst = show.root + "/dst", copy = show.root + "/copy";
    std::vector<double> dw_wall, dw_cpu, cp_wall, cp_cpu, wall_ratio, cpu_ratio;
    long peak = 0;
    std::vector<std::string> dw_argv = {DISKWRIGHT_PROGRAM};
    std::vector<std::string> cp_argv = {"cp", "-r", show.src, copy};
    if (with_rm) {
        dw_argv = {"/bin/sh", "-c", "rm -rf -- \"$1/SHOW\" \"$1/GO.BAT\" && exec \"$0\"",
                   DISKWRIGHT_PROGRAM, dst};
        cp_argv = {"/bin/sh", "-c", "rm -rf -- \"$1\" && exec cp -r \"$0\" \"$1\"", show.src, copy};
    }
    for (int i = -1; i < runs; ++i) {  // run -1 warms the page cache
        if (!with_rm || i < 0) {
            fs::remove_all(dst);
            fs::create_directories(dst);
            fs::remove_all(copy);
        }
        const Run d = RunIn(show, dw_argv, "main\nd\ngo\nn\ny", "C=" + show.src + ";D=" + dst);
        const Run c = RunIn(show, cp_argv, "", "");
        if (!d.ok || !c.ok || !fs::exists(dst + "/SHOW/ZENTROPE.SLB")) {
            std::printf("%7d scripts: a run failed\n", show.scripts);
            return false;
        }
        if (i < 0) continue;
        dw_wall.push_back(d.wall_ms);
        dw_cpu.push_back(d.cpu_ms);
        cp_wall.push_back(c.wall_ms);
        cp_cpu.push_back(c.cpu_ms);
        wall_ratio.push_back(d.wall_ms / c.wall_ms);
        cpu_ratio.push_back(d.cpu_ms / c.cpu_ms);
        peak = std::max(peak, d.peak_kb);
    }
    std::printf("%7d %8d %7.1f %7.1f %7.1f %7.1f %7.2fx %7.2fx %7ld\n", show.scripts, show.pictures,
                Median(dw_wall), Median(cp_wall), Median(dw_cpu), Median(cp_cpu),
                Median(wall_ratio), Median(cpu_ratio), peak);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21;
    bool keep = false;
    bool with_rm = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--keep")
            keep = true;
        else if (a == "--with-rm")
            with_rm = true;
        else if (std::atoi(a.c_str()) >= 2)
            sizes.push_back(std::atoi(a.c_str()));
        else {
            std::fprintf(stderr,
                         "usage: diskwright_bench [--runs N] [--keep] [--with-rm] [SCRIPTS ...]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes = {10, 251, 1000};
    std::printf("%d runs each, Diskwright and cp -r in turn%s; medians (ms), ratios pair by pair\n",
                runs, with_rm ? ", each deleting its output first" : "");
    std::printf("scripts pictures dw_wall cp_wall  dw_cpu  cp_cpu    wall      cpu peak_kb\n");
    int status = 0;
    for (int scripts : sizes) {
        Show show;
        if (!MakeShow(scripts, show) || !Measure(show, runs, with_rm)) status = 1;
        if (keep)
            std::printf("        kept: %s\n", show.root.c_str());
        else if (!show.root.empty())
            fs::remove_all(show.root);
    }
    return status;
}
