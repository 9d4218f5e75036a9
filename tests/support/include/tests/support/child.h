// A step run in a child process of its own, for what a test cannot do in
// its own process: a file size limit, another user, a signal that ends the
// program, a run killed outright while it holds something.
#pragma once

#include <sys/types.h>

#include <functional>

namespace test_support {

struct ChildEnding {
    bool exited = false;
    int status = -1;  // exit code, or the signal that ended it
};

// Runs `body` in a forked child and waits for its end; what `body`
// returns is the child's exit code. status -1 when it could not start.
ChildEnding RunInChild(const std::function<int()>& body);

// Runs `body` in a forked child, which then stays until killed. Returns
// once `body` has returned true in the child: its pid; -1 when it
// returned false, ended, or could not start (the child is reaped then).
pid_t StartStayingChild(const std::function<bool()>& body);
// Ends such a child outright (SIGKILL) and reaps it.
ChildEnding KillChild(pid_t pid);

}  // namespace test_support
