#include "tests/support/fsync_fault.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

bool g_fail_next = false;

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    struct stat st;
    // A folder's sync after a rename is not the file's commit.
    if (g_fail_next && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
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

}  // namespace test_support
