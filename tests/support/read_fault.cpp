/*
 * Makes reads of one chosen file fail once a byte budget is spent. With the linker's --wrap=read,
 * calls come to the wrapper, which compares the descriptor's device and inode with the armed pair,
 * so all descriptors of that file draw on the same budget.
 */
#include "tests/support/read_fault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

struct ReadFault {
    bool armed = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::size_t budget = 0;  // bytes that still read well
    int err = EIO;
};
ReadFault g_fault;

}  // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t count);
extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t count) {
    struct stat st;
    if (!g_fault.armed || fstat(fd, &st) != 0 || st.st_dev != g_fault.dev ||
        st.st_ino != g_fault.ino)
        return __real_read(fd, buffer, count);
    if (g_fault.budget == 0) {
        errno = g_fault.err;
        return -1;
    }
    // Cutting the request at the budget gives a short read before the error: with 30 armed,
    // requests for 20 and 100 return 20 and 10, and the next one fails.
    const ssize_t got = __real_read(fd, buffer, std::min(count, g_fault.budget));
    if (got > 0) g_fault.budget -= static_cast<std::size_t>(got);
    return got;
}

namespace test_support {

bool FailReadsAfter(const std::string& path, std::size_t good_bytes, int err) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    g_fault = ReadFault{true, st.st_dev, st.st_ino, good_bytes, err};
    return true;
}

void ClearReadFault() {
    g_fault = ReadFault{};
}

}  // namespace test_support
