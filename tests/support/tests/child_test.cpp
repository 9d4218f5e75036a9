// Children of a test: an exit code or the signal that ended one comes back,
// and a staying child is there until it is killed.
#include "tests/support/child.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

using namespace test_support;

TEST(Child, TheEndingOfAStepComesBack) {
    const ChildEnding code = RunInChild([] { return 7; });
    EXPECT_TRUE(code.exited);
    EXPECT_EQ(code.status, 7);
    const ChildEnding signalled = RunInChild([] {
        signal(SIGTERM, SIG_DFL);
        raise(SIGTERM);
        return 0;
    });
    EXPECT_FALSE(signalled.exited);
    EXPECT_EQ(signalled.status, SIGTERM);
}

TEST(Child, AStayingChildStaysUntilKilled) {
    const pid_t pid = StartStayingChild([] { return true; });
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);  // still there
    const ChildEnding e = KillChild(pid);
    EXPECT_FALSE(e.exited);
    EXPECT_EQ(e.status, SIGKILL);
    EXPECT_EQ(StartStayingChild([] { return false; }), -1);
}

}  // namespace
