/*
 * Starts a child on a new pseudo-terminal and lets a test type to it, wait for its output or its
 * terminal mode, and reap it. The parent keeps the master side in PtyChild; typing, reading and
 * the mode check work on that descriptor. StartOnPty fills master and pid, Reap resets pid, and
 * Close resets both to -1, so a second Close does nothing.
 */
#include "tests/support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace test_support {

bool StartOnPty(PtyChild& c, const std::function<void()>& child, bool all_streams) {
    c.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (c.master < 0) return false;
    const char* name =
        grantpt(c.master) == 0 && unlockpt(c.master) == 0 ? ptsname(c.master) : nullptr;
    if (name == nullptr) {
        close(c.master);
        c.master = -1;
        return false;
    }
    // ptsname returns a buffer that a later call may overwrite, so the name is copied.
    const std::string slave_name = name;
    c.pid = fork();
    if (c.pid < 0) {
        close(c.master);
        c.master = -1;
        return false;
    }
    if (c.pid == 0) {
        close(c.master);
        setsid();
        // Opening it after setsid makes it the controlling terminal.
        const int slave = open(slave_name.c_str(), O_RDWR);
        if (slave < 0) _exit(126);
        dup2(slave, 0);
        // Without all_streams only the input is the terminal; output and errors stay on the
        // streams of the test.
        if (all_streams) {
            dup2(slave, 1);
            dup2(slave, 2);
        }
        if (slave > 2) close(slave);
        child();
        _exit(0);
    }
    return true;
}

bool StartShellOnPty(PtyChild& c, const std::string& command) {
    return StartOnPty(
        c,
        [&] {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        },
        true);
}

bool WaitForRawMode(const PtyChild& c, int deadline_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    for (;;) {
        int status = 0;
        // Nonzero means the child ended or cannot be waited for. An ended child is reaped here
        // though c.pid keeps its number; waitpid in Close then returns -1 and Close only clears
        // the pid.
        if (waitpid(c.pid, &status, WNOHANG) != 0) return false;
        struct termios t;
        if (tcgetattr(c.master, &t) != 0) return false;
        if (!(t.c_lflag & ICANON)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool Type(const PtyChild& c, const std::string& bytes) {
    return write(c.master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Output is added to seen over several calls, so text that arrived earlier counts at once, without
// a read.
bool ReadUntil(const PtyChild& c, const std::string& text, std::string& seen, int deadline_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (seen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd p = {c.master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(c.master, buf, sizeof buf);
        // EIO: the child closed its side.
        if (n <= 0) return seen.find(text) != std::string::npos;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

std::string ReadWaiting(const PtyChild& c) {
    std::string out;
    char buf[4096];
    pollfd p = {c.master, POLLIN, 0};
    // A timeout of 0 takes what is there already and does not wait for more.
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(c.master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Gives the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS, or -1 when there
// was no child to reap.
int Reap(PtyChild& c, bool kill_first) {
    if (c.pid <= 0) return -1;
    if (kill_first) kill(c.pid, SIGKILL);
    int status = 0;
    const pid_t got = waitpid(c.pid, &status, 0);
    c.pid = -1;
    return got > 0 ? status : -1;
}

void Close(PtyChild& c) {
    if (c.pid > 0) {
        int status = 0;
        // 0 means the child still runs, so it is killed before it is reaped.
        if (waitpid(c.pid, &status, WNOHANG) == 0)
            Reap(c, true);
        else
            c.pid = -1;
    }
    if (c.master >= 0) close(c.master);
    c.master = -1;
}

}  // namespace test_support
