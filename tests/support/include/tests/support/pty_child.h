// A child process on a pseudo-terminal of its own: a function run after
// fork, or a shell command, with the terminal as its standard streams.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/wait.h"

namespace test_support {

struct PtyChild {
    int master = -1;  // the test's side of the terminal
    pid_t pid = -1;
};

// Forks `child` on a fresh terminal (the child's controlling terminal and
// standard input; output too when `all_streams`). The child ends with
// _exit(0) after `child` unless it exits itself. False (with master -1)
// where the machine has no pseudo-terminals.
bool StartOnPty(PtyChild& c, const std::function<void()>& child, bool all_streams = false);
// `sh -c command` on a fresh terminal, all three streams on it.
bool StartShellOnPty(PtyChild& c, const std::string& command);

// Waits until the child has the terminal in one-key mode (ICANON off).
// False when the child ended first or the deadline passed.
bool WaitForRawMode(const PtyChild& c, int deadline_ms = kDeadlineMs);
// Writes bytes as if typed; false when not all were taken.
bool Type(const PtyChild& c, const std::string& bytes);
// What the terminal shows, read until `text` has appeared or the
// deadline passed; everything read so far is appended to `seen`.
bool ReadUntil(const PtyChild& c, const std::string& text, std::string& seen,
               int deadline_ms = kDeadlineMs);
// Everything waiting on the terminal now, without blocking.
std::string ReadWaiting(const PtyChild& c);
// Waits for the child's end: its wait status, or -1. With `kill_first`
// it is sent SIGKILL before.
int Reap(PtyChild& c, bool kill_first = false);
// Closes the test's side and reaps the child (killed if still running).
void Close(PtyChild& c);

}  // namespace test_support
