// A child process the test talks to while it runs: its standard input a
// pipe the test writes, its output and errors together on one pipe the
// test reads as it comes (a session of its own, no terminal).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/wait.h"

namespace test_support {

struct RunningChild {
    pid_t pid = -1;
    int in = -1;       // the test's end of the child's standard input
    int out = -1;      // the test's end of the child's output and errors
    std::string seen;  // everything read from `out` so far
};

// Forks `child` and writes `input` to it, leaving its standard input open.
// The child ends with _exit(0) after `child` unless it exits or execs
// itself. False when it could not be started.
bool StartOnPipes(RunningChild& c, const std::function<void()>& child,
                  const std::string& input = "");
// Reads until `text` has been written (true), or the output ends or the
// deadline passes (false).
bool ReadUntil(RunningChild& c, const std::string& text, int deadline_ms = kDeadlineMs);
// Closes the child's input, reads its output to the end and reaps it: its
// exit code, or -1 when a signal ended it. With `kill_first` it is sent
// SIGKILL before.
int Finish(RunningChild& c, bool kill_first = false);

}  // namespace test_support
