/*
 * Starts programs with their standard streams on /dev/null, among them an Xvfb. XDisplay::Start
 * hands Xvfb the write end of a pipe and reads back the display number it picked; display_ is set
 * only once that number has come whole. Spawn and XDisplay::Start share one fork and exec, and
 * XDisplay::Stop ends its server through End.
 */
#include "tests/support/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/shell.h"

namespace test_support {

namespace {
pid_t SpawnKeeping(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int keep_fd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // putenv keeps the pointer and not a copy, which holds here because env stays alive until the
    // exec.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // The pipe was made close-on-exec; this one end must stay open under the number named in argv.
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}
}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    return SpawnKeeping(argv, env, -1);
}

void End(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Reset so that a second End does not signal a pid the system may have given to another
    // process.
    pid = -1;
}

bool XDisplay::Start(const std::string& geometry, int deadline_ms,
                     const std::vector<std::string>& options) {
    Stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> argv = {
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", geometry, "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = SpawnKeeping(argv, {}, fds[1]);
    // With this copy closed, an Xvfb that dies early ends the pipe, and the read below gives 0 at
    // once instead of waiting out the deadline.
    close(fds[1]);
    // Xvfb writes the number and its newline separately, and dies if the
    // pipe closes in between: read up to the newline.
    std::string number;
    char c = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (number.size() < 16) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        pollfd p = {fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // c holds the last byte read, so anything but a newline means a timeout, an early end or 16
    // characters without one.
    if (number.empty() || c != '\n') {
        Stop();
        return false;
    }
    display_ = ":" + number;
    return true;
}

void XDisplay::Stop() {
    End(pid_);
    display_.clear();
}

std::string XDisplay::Xdotool(const std::string& args) const {
    return Shell("DISPLAY=" + display_ + " xdotool " + args + " 2>&1");
}

}  // namespace test_support
