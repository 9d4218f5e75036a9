// The melodeck command run from a script: no terminal, nothing on standard
// input. The standard options are answered without one; anything else
// needs a terminal, or the window it asks for, and says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/pipe_child.h"

namespace {

test_support::PipeResult RunMelodeck(const std::vector<std::string>& args,
                                     const char* screen = nullptr) {
    return test_support::RunOnPipes([&] {
        if (screen)
            setenv("ZEN_SCREEN", screen, 1);
        else
            unsetenv("ZEN_SCREEN");
        // A window asked for cannot open: SDL has no such video driver.
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        std::vector<char*> argv{const_cast<char*>(MELODECK_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MELODECK_PATH, argv.data());
        _exit(127);
    });
}

TEST(CommandLine, StandardOptionsAreAnsweredAndTheRestNeedsATerminal) {
    struct Case {
        std::vector<std::string> args;
        const char* screen;  // ZEN_SCREEN
        int status;
        std::string out_starts, err_starts;
    };
    const Case cases[] = {
        {{"--version"}, nullptr, 0, "melodeck ", ""},
        {{"--help"}, nullptr, 0, "usage: melodeck [--window]", ""},
        {{"--bogus"}, nullptr, 2, "", "melodeck: unknown option --bogus\n"},
        {{}, nullptr, 1, "", "melodeck: this program needs a terminal, and none is attached.\n"},
        {{"/BW", "SONG"}, nullptr, 1, "", "melodeck: this program needs a terminal"},
        // The window is the window's to refuse, and nothing falls back to the terminal.
        {{"--window"}, nullptr, 1, "", "melodeck: cannot open a window: "},
        {{}, "window", 1, "", "melodeck: cannot open a window: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args[0]);
        const test_support::PipeResult r = RunMelodeck(c.args, c.screen);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts) << r.out;
        if (c.out_starts.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err.substr(0, c.err_starts.size()), c.err_starts) << r.err;
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one refusal: " << r.err;
        }
    }
}

}  // namespace
