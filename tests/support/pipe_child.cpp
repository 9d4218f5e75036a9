/*
 * Runs a function in a forked child with pipes as its three standard streams, feeds it the input
 * and collects both outputs, then reaps it. The parent does all the traffic in one poll loop. A
 * finished stream gets descriptor -1, which poll skips and CloseAll ignores, and the loop ends
 * once all three are -1. Reaping comes last, as a child still writing much could not end before
 * its output is drained.
 */
#include "tests/support/pipe_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {
void CloseAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0) close(fd);
}
}  // namespace

PipeResult RunOnPipes(const std::function<void()>& child, const std::string& input) {
    PipeResult r;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        CloseAll({in[0], in[1], out[0], out[1], err[0], err[1]});
        return r;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        CloseAll({in[0], in[1], out[0], out[1], err[0], err[1]});
        return r;
    }
    if (pid == 0) {
        // A new session has no controlling terminal, so the child cannot open /dev/tty.
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        CloseAll({in[0], in[1], out[0], out[1], err[0], err[1]});
        child();
        _exit(0);
    }
    // While the parent held a write end of out or err, read there would not report the end.
    CloseAll({in[0], out[1], err[1]});
    // A child that stops reading early must not end the test with SIGPIPE.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    // A blocking write of a large input would stall the loop while the child waits for its own
    // output to be drained.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    int to_child = in[1];
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    int from[2] = {out[0], err[0]};
    std::string* into[2] = {&r.out, &r.err};
    // Feeds and drains together, so a child writing much before it reads
    // cannot block against the test.
    while (to_child >= 0 || from[0] >= 0 || from[1] >= 0) {
        pollfd p[3] = {{to_child, POLLOUT, 0}, {from[0], POLLIN, 0}, {from[1], POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (to_child >= 0 && p[0].revents) {
            const ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            const bool again = n < 0 && (errno == EAGAIN || errno == EINTR);
            // A full pipe only means another round; an error such as EPIPE ends the feeding.
            if ((n <= 0 && !again) || written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (from[i] < 0 || !p[i + 1].revents) continue;
            char buf[4096];
            const ssize_t n = read(from[i], buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(from[i]);
                from[i] = -1;
            }
        }
    }
    CloseAll({to_child, from[0], from[1]});
    sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    // Death by a signal gives no exit code, so status then keeps its initial value.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

}  // namespace test_support
