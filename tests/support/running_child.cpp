/*
 * Runs a function in a forked child whose standard streams are pipes, and lets the test wait for
 * its output. StartOnPipes fills the RunningChild and writes the input, ReadUntil gathers output
 * in seen, and Finish closes the pipes and reaps the child. Output and errors share one pipe, so
 * seen holds both.
 */
#include "tests/support/running_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace test_support {

bool StartOnPipes(RunningChild& c, const std::function<void()>& child, const std::string& input) {
    c = RunningChild{};
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    c.pid = fork();
    if (c.pid == 0) {
        setsid();
        // The copies made by dup2 are not close-on-exec, so the streams outlive an exec in the
        // child while the original pipe ends do not.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        child();
        _exit(0);
    }
    close(in[0]);
    // Were this write end left open here, the pipe would never come to its end for ReadUntil.
    close(out[1]);
    if (c.pid < 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    c.in = in[1];
    c.out = out[0];
    // A child that ends early must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(c.in, input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadUntil(RunningChild& c, const std::string& text, int deadline_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (c.seen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || c.out < 0) return false;
        pollfd p{c.out, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the clock check above, which decides.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(c.out, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        c.seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

int Finish(RunningChild& c, bool kill_first) {
    if (c.pid <= 0) return -1;
    if (kill_first) kill(c.pid, SIGKILL);
    // Closing its input lets a child that reads to the end finish, so that its output can end too.
    if (c.in >= 0) close(c.in);
    c.in = -1;
    ReadUntil(c, std::string(1, '\0'));  // to the end of the output
    if (c.out >= 0) close(c.out);
    c.out = -1;
    int status = 0;
    while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    c.pid = -1;
    // A child ended by a signal gives -1, the same as one that was never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
