/*
 * Makes writes to one chosen file fail with EIO once a byte budget is spent. With the linker's
 * --wrap=pwrite, calls come to the wrapper, which knows the file by device and inode, whatever
 * path or descriptor was used.
 */
#include "tests/support/write_fault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

struct WriteFault {
    bool armed = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::size_t budget = 0;  // bytes that still write well
};
WriteFault g_fault;

}  // namespace

extern "C" ssize_t __real_pwrite(int fd, const void* buffer, std::size_t count, off_t at);
extern "C" ssize_t __wrap_pwrite(int fd, const void* buffer, std::size_t count, off_t at) {
    struct stat st;
    if (!g_fault.armed || fstat(fd, &st) != 0 || st.st_dev != g_fault.dev ||
        st.st_ino != g_fault.ino)
        return __real_pwrite(fd, buffer, count, at);
    if (g_fault.budget == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t put = __real_pwrite(fd, buffer, std::min(count, g_fault.budget), at);
    // Bytes written are counted, not the file's size: writing the same offset twice spends the
    // budget twice, and a failed write spends none.
    if (put > 0) g_fault.budget -= static_cast<std::size_t>(put);
    return put;
}

namespace test_support {

bool FailWritesAfter(const std::string& path, std::size_t good_bytes) {
    struct stat st;
    // The file must exist already; another file later renamed to this path has its own inode and
    // is not hit.
    if (stat(path.c_str(), &st) != 0) return false;
    g_fault = WriteFault{true, st.st_dev, st.st_ino, good_bytes};
    return true;
}

void ClearWriteFault() {
    g_fault = WriteFault{};
}

}  // namespace test_support
