/*
 * Forks children to run a test's body and turns their wait status into a ChildEnding; a child from
 * StartStayingChild lives until KillChild ends and reaps it.
 */
#include "tests/support/child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace test_support {

namespace {

ChildEnding Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {};
    }
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    // A child killed by SIGKILL gives {false, 9}.
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

}  // namespace

ChildEnding RunInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return {};
    // _exit skips the atexit handlers and stdio buffers copied from the parent, which would
    // otherwise run or flush twice.
    if (pid == 0) _exit(body());
    return Reap(pid);
}

pid_t StartStayingChild(const std::function<bool()>& body) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(ready[0]);
        close(ready[1]);
        return -1;
    }
    if (pid == 0) {
        close(ready[0]);
        if (!body()) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        for (;;) pause();
    }
    // With the parent's write end still open, read would block forever if the child died before
    // its byte.
    close(ready[1]);
    char c = 0;
    ssize_t n;
    while ((n = read(ready[0], &c, 1)) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    if (n == 1) return pid;
    Reap(pid);  // ended without saying it was ready
    return -1;
}

ChildEnding KillChild(pid_t pid) {
    if (pid <= 0) return {};
    kill(pid, SIGKILL);
    return Reap(pid);
}

}  // namespace test_support
