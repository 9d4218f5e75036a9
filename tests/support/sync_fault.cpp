/*
 * Makes one fdatasync fail with EIO: under the linker's --wrap=fdatasync the wrapper takes the
 * flag down as it fails, so a retry gets the real call.
 */
#include "tests/support/sync_fault.h"

#include <cerrno>

namespace {

bool g_fail_next = false;

}  // namespace

extern "C" int __real_fdatasync(int fd);
extern "C" int __wrap_fdatasync(int fd) {
    if (g_fail_next) {
        g_fail_next = false;
        errno = EIO;
        return -1;
    }
    return __real_fdatasync(fd);
}

namespace test_support {

void FailNextSync() {
    g_fail_next = true;
}

void ClearSyncFault() {
    g_fail_next = false;
}

}  // namespace test_support
