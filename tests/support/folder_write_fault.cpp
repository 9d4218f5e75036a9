#include "tests/support/folder_write_fault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

struct FolderWriteFault {
    bool armed = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::size_t budget = 0;  // bytes that still write well
    int err = 0;
};
FolderWriteFault g_fault;

// Whether the open file is a plain file in the armed folder: its name, as
// /proc gives it, is looked for in that folder.
bool InFolder(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) return false;
    std::string name(path, static_cast<std::size_t>(n));
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return false;
    struct stat folder;
    return stat(slash == 0 ? "/" : name.substr(0, slash).c_str(), &folder) == 0 &&
           folder.st_dev == g_fault.dev && folder.st_ino == g_fault.ino;
}

}  // namespace

extern "C" ssize_t __real_write(int fd, const void* buffer, std::size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* buffer, std::size_t count) {
    if (!g_fault.armed || count == 0 || !InFolder(fd)) return __real_write(fd, buffer, count);
    if (g_fault.budget == 0) {
        // A signal interrupts one write; a full or bad disk refuses them all.
        if (g_fault.err == EINTR) g_fault.armed = false;
        errno = g_fault.err;
        return -1;
    }
    const ssize_t n = __real_write(fd, buffer, std::min(count, g_fault.budget));
    if (n > 0) g_fault.budget -= static_cast<std::size_t>(n);
    return n;
}

namespace test_support {

bool FailWritesIn(const std::string& folder, std::size_t good_bytes, int err) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    g_fault = FolderWriteFault{true, st.st_dev, st.st_ino, good_bytes, err};
    return true;
}

void ClearFolderWriteFault() {
    g_fault = FolderWriteFault{};
}

}  // namespace test_support
