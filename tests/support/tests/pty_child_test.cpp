/*
 * Checks the pseudo-terminal helpers with real children: a shell that reads a typed line, a
 * function that switches the terminal to one-key mode, and one that just ends. Both tests skip
 * where the first child cannot be started on a pseudo-terminal.
 */
#include "tests/support/pty_child.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace test_support {
namespace {

TEST(PtyChild, ShellSeesATerminalAndWhatIsTyped) {
    PtyChild c;
    if (!StartShellOnPty(c, "test -t 0 && test -t 1 && echo on-a-tty; read line; echo \"[$line]\""))
        GTEST_SKIP() << "no pseudo-terminals here";
    std::string seen;
    ASSERT_TRUE(ReadUntil(c, "on-a-tty", seen)) << seen;
    ASSERT_TRUE(Type(c, "typed\n"));
    ASSERT_TRUE(ReadUntil(c, "[typed]", seen)) << seen;
    // Only the echo can match: the shell's own line has a bracket between the word and the line
    // end.
    EXPECT_NE(seen.find("typed\r\n"), std::string::npos) << "the terminal echoes: " << seen;
    const int status = Reap(c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Close(c);
}

// A function child that switches to one-key mode: the wait sees it; a
// child that ends instead is reported, not waited on to the deadline.
TEST(PtyChild, WaitsForOneKeyModeOrTheChildsEnd) {
    PtyChild c;
    if (!StartOnPty(c, [] {
            struct termios t;
            tcgetattr(0, &t);
            // Without ICANON a read returns after one key, with no Enter.
            t.c_lflag &= ~(ICANON | ECHO);
            tcsetattr(0, TCSANOW, &t);
            char key = 0;
            // The key comes back as the exit code, so A gives 65.
            _exit(read(0, &key, 1) == 1 ? key : 1);
        }))
        GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_TRUE(WaitForRawMode(c));
    ASSERT_TRUE(Type(c, "A"));
    const int status = Reap(c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 'A') << status;
    EXPECT_EQ(ReadWaiting(c), "") << "no echo";
    Close(c);

    PtyChild quits;
    ASSERT_TRUE(StartOnPty(quits, [] { _exit(4); }));
    // The wait itself reaps this child, so no Reap is needed before Close.
    EXPECT_FALSE(WaitForRawMode(quits));
    Close(quits);
    EXPECT_EQ(quits.master, -1);
}

}  // namespace
}  // namespace test_support
