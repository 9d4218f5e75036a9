/*
 * Runs tmux as a child process, reads its escape-time from a pipe and turns a value above the
 * limit into a warning. TmuxWarning goes from the TMUX variable through the child's answer and the
 * number in it to EscapeTimeWarning; a step that fails ends in an empty string. No state is kept
 * between calls.
 */
#include "tmux_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace terminal {
namespace {

constexpr int kAnswerWaitMs = 500;

// Runs tmux with fixed arguments (no shell) and gives what it printed.
bool AskTmux(std::string& out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("tmux"), const_cast<char*>("show"), const_cast<char*>("-sv"),
                    const_cast<char*>("escape-time"), nullptr};
    pid_t pid = -1;
    int r = posix_spawnp(&pid, "tmux", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go, or read would not see the end of the output when tmux
    // exits.
    close(fds[1]);
    if (r != 0) {
        close(fds[0]);
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    char buf[64];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        pollfd p = {fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            kill(pid, SIGKILL);  // no answer in time: no warning either
            break;
        }
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        // Later output is read but dropped, so the child does not block on a full pipe; out ends
        // at 127 bytes at most (63 held plus 64 read).
        if (out.size() < 64) out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child on both ways out of the loop; one ended by the kill did not exit by itself,
    // which gives false.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string EscapeTimeWarning(long ms) {
    if (ms <= kMaxEscapeTimeMs) return "";
    return "terminal: tmux's escape-time is " + std::to_string(ms) +
           " ms: Esc followed by a key within that time arrives as Alt with the key, and Esc "
           "alone waits that long. Set it low in ~/.tmux.conf: set -sg escape-time 10\n";
}

std::string TmuxWarning() {
    const char* tmux = std::getenv("TMUX");
    if (!tmux || !*tmux) return "";
    std::string answer;
    if (!AskTmux(answer)) return "";
    char* end = nullptr;
    long ms = std::strtol(answer.c_str(), &end, 10);
    // No number in front, as in "none".
    if (end == answer.c_str()) return "";
    return EscapeTimeWarning(ms);
}

}  // namespace terminal
