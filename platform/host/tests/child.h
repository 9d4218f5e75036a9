// A step run in a child process, for what a test cannot do in its own:
// a file size limit, a signal that ends the program, another user.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace host_test {

struct Ending {
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
};

// Runs body in a child; its result is the child's exit status.
template <typename Body>
Ending InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

// As a user without root's rights: nobody when the test runs as root.
// False when the rights could not be dropped.
inline bool BecomeOrdinaryUser() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

inline void LimitFileSize(rlim_t bytes) {
    struct rlimit limit {
        bytes, bytes
    };
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace host_test
