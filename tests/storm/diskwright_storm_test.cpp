// Diskwright under storms of answers: the questions get right answers,
// wrong ones and random bytes, in any order and cut off anywhere. Every
// run ends, either with a finished show (status 1) or with one of its
// abort messages (status 255), and writes nowhere but the destination and
// the show's own folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mastering/dialogue.h"
#include "mastering/tests/support.h"
#include "platform/backends/virtual/vm.h"
#include "storm.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Standard input, a byte a key (the storm tools shrink key lists).
std::string InputOf(const storm::Keys& keys) {
    std::string out;
    for (const storm::Key& k : keys) out += static_cast<char>(k.scan);
    return out;
}

// Answers for the questions, in order, each picked from good and bad ones
// (the first of each list is good) or replaced by random bytes.
storm::Keys RandomAnswers(uint64_t seed) {
    std::mt19937_64 rng(seed);
    const std::vector<std::vector<std::string>> choices = {
        {"main", "MAIN.PRO", "disk2", "missing", "", "a:b", "..\\x", "m*"},
        {"d", "D:", "a", "A:", "c", "z", "", "1"},
        {"go", "start.bat", "", "x.y.z", std::string(90, 'b'), "nul"},
        {"y", "n", "Y", "q", ""},
        {"", "a.gx2", "logo", "none.gx2", std::string(20, 's')},
        {"y", "n", "Y", "N", "x"},
    };
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (const auto& options : choices) {
            const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
            if (roll < 8) {
                const int n = std::uniform_int_distribution<int>(1, 40)(rng);
                for (int i = 0; i < n; ++i)
                    text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
            } else if (roll < 60) {
                text += options[0];  // a good answer, so that shows get finished too
            } else {
                text +=
                    options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(rng)];
            }
            // The yes/no answers are single keys; the rest end their line.
            if (&options != &choices[3] && &options != &choices[5]) text += '\n';
        }
        // Enter for the disk prompts, sometimes missing.
        if (std::uniform_int_distribution<int>(0, 3)(rng) > 0) text += "\r\r";
    }
    storm::Keys keys;
    for (char c : text) keys.push_back({storm::Key::kTap, static_cast<uint8_t>(c), 0});
    return keys;
}

bool EndsWithAbort(const std::string& out) {
    for (const char* end : {"- Abort\n", "- ABORT\n", "- Abort.\n", "Error - Master Aborted.\n"})
        if (out.size() >= std::string(end).size() &&
            out.compare(out.size() - std::string(end).size(), std::string::npos, end) == 0)
            return true;
    return false;
}

using Tree = std::map<std::string, std::string>;

Tree Files(const std::string& folder) {
    Tree tree;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            tree[fs::relative(e.path(), folder).string()] =
                test_support::ReadText(e.path().string());
    return tree;
}

int g_last_status = 0;

std::string Storm(const storm::Keys& keys) {
    mastering::testing::ScratchShow show = mastering::testing::MakeScratch("A=@/floppy");
    const auto put = [&](const std::string& name, const std::string& bytes) {
        mastering::testing::WriteFile(show.src + "/" + name, bytes);
    };
    put("ZENPLAY.EXE", "MZ player");
    put("A.GX2", std::string(3000, 'a'));
    put("B.GX2", "bb");
    put("LOGO.GX2", "logo");
    mastering::testing::WriteFile(show.src + "/MAIN.PRO",
                                  mastering::testing::Script("1 'a.gx2'\n16 'disk2.pro'\n"
                                                             "62 'disk2.pro'\nend\n"));
    mastering::testing::WriteFile(show.src + "/DISK2.PRO",
                                  mastering::testing::Script("1 'b.gx2'\n13 'x.exe'\nend\n"));
    const Tree sources = Files(show.src);
    std::string failure;
    {
        storm::Watchdog dog(60, "diskwright storm did not end");
        vm::SetStdin(InputOf(keys));
        vm::Start(mastering::DiskwrightMain);
        vm::Run();
        if (!vm::Ended()) failure = "waited for more than its standard input gives";
    }
    const std::string out = vm::Stdout();
    const int code = vm::Ended() ? vm::ExitCode() : -1;
    g_last_status = code;
    if (std::getenv("STORM_VERBOSE"))
        std::printf("--- status %d\n%s\n", code,
                    out.substr(out.size() > 300 ? out.size() - 300 : 0).c_str());
    vm::Stop();
    if (failure.empty() && code != 1 && code != 255)
        failure = "ended with status " + std::to_string(code);
    if (failure.empty() && code == 255 && !EndsWithAbort(out))
        failure = "status 255 without an abort message: ..." +
                  out.substr(out.size() > 80 ? out.size() - 80 : 0);
    // The show's folder keeps its files; only a show mastered onto it (the
    // current drive) adds its directories and the start batch file.
    const Tree after = Files(show.src);
    for (const auto& [name, bytes] : sources) {
        auto it = after.find(name);
        if (failure.empty() && (it == after.end() || it->second != bytes))
            failure = "the source file " + name + " changed or went";
    }
    for (const auto& [name, bytes] : after) {
        if (sources.count(name) || !failure.empty()) continue;
        const bool batch = name.size() > 4 && name.compare(name.size() - 4, 4, ".BAT") == 0 &&
                           name.find('/') == std::string::npos;
        const bool show_dir = name.find('/') != std::string::npos;
        if (!batch && !show_dir) failure = "left " + name + " in the show's folder";
    }
    for (const auto& e : fs::directory_iterator(show.root)) {
        const std::string n = e.path().filename().string();
        if (failure.empty() && n != "src" && n != "dst" && n != "floppy")
            failure = "wrote " + n + " outside its drives";
    }
    mastering::testing::RemoveScratch(show);
    return failure;
}

TEST(DiskwrightStorm, EveryRunEndsFinishedOrAbortedAndStaysInside) {
    const std::uint64_t first = 1;
    const int seeds = storm::Seeds(150);
    int finished = 0;
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(seeds); ++seed) {
        const storm::Keys keys = RandomAnswers(seed);
        const std::string failure = Storm(keys);
        if (failure.empty()) {
            finished += g_last_status == 1;
            continue;
        }
        const storm::Keys shortest = storm::Shrink(keys, Storm);
        ADD_FAILURE() << "diskwright storm, seed " << seed << ": " << failure
                      << "\n  shortest input: " << testing::PrintToString(InputOf(shortest));
    }
    std::printf("diskwright storm: %d runs, %d finished shows\n", seeds, finished);
}

}  // namespace
