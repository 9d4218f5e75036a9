#include "tools/cli/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::ReadText;
using test_support::TempDir;

// Runs body in a child with stdout on `out` and stderr on `err`; its status.
template <typename Body>
int RunTool(const std::string& out, const std::string& err, Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600), 2);
        cli::Setup("tool", "usage: tool THING\n");
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cli, MessagesAndExitCodes) {
    TempDir dir;
    struct Case {
        const char* name;
        int (*body)();
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"a bad command line", [] { return cli::Usage("no thing"); }, 2, "",
         "tool: no thing\nusage: tool THING\n"},
        {"a failure", [] { return cli::Fail("cannot open X"); }, 1, "", "tool: cannot open X\n"},
        {"help asked for", [] { return cli::ShowUsage(); }, 0, "usage: tool THING\n", ""},
        {"a listing that arrived",
         [] {
             std::printf("listing\n");
             return cli::Finish(0);
         },
         0, "listing\n", ""},
        {"a failure keeps its status", [] { return cli::Finish(cli::Fail("bad")); }, 1, "",
         "tool: bad\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir / (std::string(c.name) + ".out");
        const std::string err = dir / (std::string(c.name) + ".err");
        EXPECT_EQ(RunTool(out, err, c.body), c.status);
        EXPECT_EQ(ReadText(out), c.out);
        EXPECT_EQ(ReadText(err), c.err);
    }
}

TEST(Cli, ALostListingIsAFailure) {
    TempDir dir;
    const std::string err = dir / "err";
    const int status = RunTool("/dev/full", err, [] {
        std::printf("a listing that never arrives\n");
        return cli::Finish(0, "the listing");
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadText(err), "tool: cannot write the listing: No space left on device\n");
}

}  // namespace
