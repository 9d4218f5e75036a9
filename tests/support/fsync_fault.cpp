#include "tests/support/fsync_fault.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

bool g_fail_next = false;
long long g_last_size = -1;  // of the plain file synced last

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    struct stat st;
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (plain) g_last_size = st.st_size;
    // A folder's sync after a rename is not the file's commit.
    if (g_fail_next && plain) {
        g_fail_next = false;
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace test_support {

void FailNextFsync() {
    g_fail_next = true;
}

void ClearFsyncFault() {
    g_fail_next = false;
}

long long SizeAtLastFsync() {
    return g_last_size;
}

}  // namespace test_support
