// Inside tmux the programs warn about a long escape-time, asked of tmux
// itself; a tmux that says nothing useful, or nothing in time, gives no
// warning and holds the start up for half a second at most.
#include "tmux_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(TmuxCheck, OnlyAnEscapeTimeAboveFiftyMillisecondsIsWarnedAbout) {
    EXPECT_EQ(terminal::EscapeTimeWarning(0), "");
    EXPECT_EQ(terminal::EscapeTimeWarning(50), "");
    const std::string w = terminal::EscapeTimeWarning(51);
    EXPECT_NE(w.find("tmux's escape-time is 51 ms"), std::string::npos) << w;
    EXPECT_NE(w.find("set -sg escape-time 10"), std::string::npos) << w;
    EXPECT_EQ(w.back(), '\n');
}

// A stand-in tmux first on PATH, answering as the script says.
TEST(TmuxCheck, TheWarningComesFromWhatTmuxAnswers) {
    test_support::TempDir dir;
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir.path() + ":" + old_path).c_str(), 1);
    struct Case {
        const char* script;       // the body of the stand-in
        const char* tmux;         // $TMUX (null: unset)
        const char* warning_has;  // "" for no warning
    };
    const Case cases[] = {
        {"echo 500", "/tmp/tmux-0/default,1,0", "escape-time is 500 ms"},
        {"echo 10", "/tmp/tmux-0/default,1,0", ""},
        {"echo 500; exit 1", "/tmp/tmux-0/default,1,0", ""},
        {"echo none", "/tmp/tmux-0/default,1,0", ""},
        {"echo 500", nullptr, ""},
        {"echo 500", "", ""},
        {"sleep 5; echo 500", "/tmp/tmux-0/default,1,0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.tmux ? "" : ", outside tmux"));
        {
            std::ofstream f(dir / "tmux");
            f << "#!/bin/sh\n"
              << "[ \"$*\" = \"show -sv escape-time\" ] || exit 2\n"
              << c.script << "\n";
        }
        chmod((dir / "tmux").c_str(), 0755);
        if (c.tmux)
            setenv("TMUX", c.tmux, 1);
        else
            unsetenv("TMUX");
        const auto start = std::chrono::steady_clock::now();
        const std::string w = terminal::TmuxWarning();
        const auto took = std::chrono::steady_clock::now() - start;
        if (*c.warning_has)
            EXPECT_NE(w.find(c.warning_has), std::string::npos) << w;
        else
            EXPECT_EQ(w, "");
        EXPECT_LT(took, std::chrono::seconds(3)) << "a silent tmux holds nothing up for long";
        // One that answers at once is not waited for to the end of the half second.
        if (std::string(c.script).find("sleep") == std::string::npos) {
            EXPECT_LT(took, std::chrono::milliseconds(450));
        }
    }
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("TMUX");
}

}  // namespace
