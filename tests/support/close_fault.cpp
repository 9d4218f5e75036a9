/*
 * Makes one close report EIO: FailNextCloseOf stores a resolved path, and the wrapped close
 * compares it with the name /proc gives each descriptor until one matches. The state is one
 * global, so arming again replaces the earlier path.
 */
#include "tests/support/close_fault.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct CloseFault {
    bool armed = false;
    std::string path;  // folder resolved, as /proc names an open file
};
CloseFault g_fault;

std::string OpenPath(int fd) {
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
    if (!g_fault.armed || OpenPath(fd) != g_fault.path) return __real_close(fd);
    g_fault.armed = false;
    // The real close comes before errno is set, as it may change errno itself.
    __real_close(fd);
    errno = EIO;
    return -1;
}

namespace test_support {

bool FailNextCloseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    char real[PATH_MAX];
    if (!realpath(folder.empty() ? "/" : folder.c_str(), real)) return false;
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The root already ends in a slash: "/x" stays "/x", where a second slash would never match.
    g_fault.path = std::string(real) + (std::string(real) == "/" ? "" : "/") + name;
    g_fault.armed = true;
    return true;
}

void ClearCloseFault() {
    g_fault = CloseFault{};
}

}  // namespace test_support
