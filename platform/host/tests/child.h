// What a child step (test_support::RunInChild) may do to itself before it
// writes: a file size limit, another user.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace host_test {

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
