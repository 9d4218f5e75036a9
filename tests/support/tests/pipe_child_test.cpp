/*
 * Checks RunOnPipes with children that read and write much, stop early, die by a signal or do
 * nothing.
 */
#include "tests/support/pipe_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace test_support {
namespace {

// exec replaces the child, so the exit code seen is the script's; 127 stands for a failed exec.
void Sh(const char* script) {
    execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
    _exit(127);
}

// More than a pipe holds, both ways at once: nothing blocks, nothing is
// lost, and the streams stay apart.
TEST(PipeChild, FeedsAndCollectsMoreThanAPipeHolds) {
    std::string input;
    for (int i = 0; i < 200000; ++i) input += static_cast<char>('a' + i % 26);
    // 200000 bytes exceed the 64 KiB a Linux pipe usually holds, so cat would block unless its
    // output is drained during the feeding.
    const PipeResult r = RunOnPipes([] { Sh("cat; echo done >&2; exit 3"); }, input);
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out == input) << r.out.size() << " bytes back";
    EXPECT_EQ(r.err, "done\n");
}

TEST(PipeChild, ChildThatStopsReadingAndHasNoTerminal) {
    const std::string input(1 << 20, 'x');
    EXPECT_EQ(RunOnPipes([] { _exit(5); }, input).status, 5) << "no SIGPIPE for the test";
    const PipeResult r = RunOnPipes([] {
        const int tty = open("/dev/tty", O_RDWR);
        _exit(tty < 0 ? 0 : 1);
    });
    EXPECT_EQ(r.status, 0) << "the child has no controlling terminal";
    // $$ is the shell itself, so it ends without an exit code.
    EXPECT_EQ(RunOnPipes([] { Sh("kill -9 $$"); }).status, -1);
    EXPECT_EQ(RunOnPipes([] {}).status, 0);
}

}  // namespace
}  // namespace test_support
