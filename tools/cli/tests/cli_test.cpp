#include "tools/cli/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/support/pipe_child.h"

namespace {

// Runs body as a tool's main in a child on pipes: its status and what it
// wrote to each stream. With `out_to`, standard output goes to that file
// ("": it is closed).
template <typename Body>
test_support::PipeResult RunTool(Body body, const char* out_to = nullptr) {
    return test_support::RunOnPipes([&] {
        if (out_to != nullptr && *out_to == '\0') close(1);
        if (out_to != nullptr && *out_to != '\0') dup2(open(out_to, O_WRONLY | O_CLOEXEC), 1);
        cli::Setup("tool", "usage: tool THING\n");
        _exit(body());
    });
}

TEST(Cli, MessagesAndExitCodes) {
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
        const test_support::PipeResult r = RunTool(c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Cli, ALostListingIsAFailure) {
    const test_support::PipeResult r = RunTool(
        [] {
            std::printf("a listing that never arrives\n");
            return cli::Finish(0, "the listing");
        },
        "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tool: cannot write the listing: No space left on device\n");
}

// The close of standard output is checked too: one already closed is said,
// though nothing was waiting to be written.
TEST(Cli, AClosedStandardOutputIsAFailure) {
    const test_support::PipeResult r = RunTool([] { return cli::Finish(0); }, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tool: cannot write the output: Bad file descriptor\n");
}

// A stream that failed without saying why is an I/O error, never "Success".
TEST(Cli, AFailedStreamWithoutAReasonIsAnIoError) {
    const test_support::PipeResult r = RunTool([] {
        std::cout << "half a listing";
        std::cout.setstate(std::ios::badbit);
        errno = 0;
        return cli::Finish(0, "the listing");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tool: cannot write the listing: Input/output error\n");
}

}  // namespace
