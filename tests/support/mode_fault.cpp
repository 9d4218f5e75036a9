/*
 * Lets a test make one fchmod fail with EPERM: linked with --wrap=fchmod, calls land in the
 * wrapper, which drops the flag as it fails, so the following call is real again.
 */
#include "tests/support/mode_fault.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

bool g_fail_next = false;

}  // namespace

extern "C" int __real_fchmod(int fd, mode_t mode);
extern "C" int __wrap_fchmod(int fd, mode_t mode) {
    if (g_fail_next) {
        g_fail_next = false;
        errno = EPERM;
        return -1;
    }
    return __real_fchmod(fd, mode);
}

namespace test_support {

void FailNextFchmod() {
    g_fail_next = true;
}

void ClearModeFault() {
    g_fail_next = false;
}

}  // namespace test_support
