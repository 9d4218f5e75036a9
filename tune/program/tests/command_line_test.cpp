// The melodeck command run from a script: no terminal, nothing on standard
// input. The standard options are answered without one; anything else
// needs a terminal and says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/pipe_child.h"

namespace {

test_support::PipeResult RunMelodeck(const std::vector<std::string>& args) {
    return test_support::RunOnPipes([&] {
        unsetenv("ZEN_SCREEN");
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
        int status;
        std::string out_starts, err_starts;
    };
    const Case cases[] = {
        {{"--version"}, 0, "melodeck ", ""},
        {{"--help"}, 0, "usage: melodeck [--window]", ""},
        {{"--bogus"}, 2, "", "melodeck: unknown option --bogus"},
        {{}, 1, "", "melodeck: this program needs a terminal, and none is attached."},
        {{"/BW", "SONG"}, 1, "", "melodeck: this program needs a terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args[0]);
        const test_support::PipeResult r = RunMelodeck(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts) << r.out;
        if (c.out_starts.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err.substr(0, c.err_starts.size()), c.err_starts) << r.err;
    }
}

}  // namespace
