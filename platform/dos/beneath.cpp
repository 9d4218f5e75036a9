#include "private/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace dos::internal {
namespace {

// Kernels before 5.6 and some sandboxes have no openat2; the check then
// falls back to comparing resolved paths, which is sound but has a window
// between the check and the open.
bool g_no_openat2 = false;

long OpenAt2(int dirfd, const std::string& rel, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = rel.empty() ? "." : rel.c_str();
    long fd;
    do {
        fd = syscall(SYS_openat2, dirfd, path, &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    return fd;
}

// -1 and errno set when the root cannot be opened; -2 when openat2 is
// missing.
int OpenViaRoot(const std::string& root, const std::string& rel, int flags, mode_t mode) {
    if (g_no_openat2) return -2;
    int dirfd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return -1;
    long fd = OpenAt2(dirfd, rel, flags, mode);
    int saved = errno;
    close(dirfd);
    if (fd < 0 && (saved == ENOSYS || (saved == EPERM && (flags & O_PATH)))) {
        // A seccomp filter may answer EPERM instead of ENOSYS; O_PATH
        // itself never needs a permission that could be missing.
        g_no_openat2 = true;
        return -2;
    }
    errno = saved;
    return static_cast<int>(fd);
}

bool IsBelow(const std::string& real_root, const std::string& real) {
    if (real == real_root) return true;
    std::string prefix = real_root == "/" ? "/" : real_root + "/";
    return real.rfind(prefix, 0) == 0;
}

std::string Real(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

Reach ReachByPaths(const std::string& root, const std::string& rel) {
    std::string real_root = Real(root);
    std::string full = rel.empty() ? root : root + "/" + rel;
    std::string real = Real(full);
    if (real_root.empty()) return Reach::kMissing;
    if (real.empty()) {
        if (errno == ELOOP) return Reach::kOutside;
        return Reach::kMissing;
    }
    return IsBelow(real_root, real) ? Reach::kInside : Reach::kOutside;
}

}  // namespace

Reach ReachOf(const std::string& root, const std::string& rel) {
    int fd = OpenViaRoot(root, rel, O_PATH | O_CLOEXEC, 0);
    if (fd == -2) return ReachByPaths(root, rel);
    if (fd >= 0) {
        close(fd);
        return Reach::kInside;
    }
    if (errno == ENOENT || errno == ENOTDIR) return Reach::kMissing;
    // The kernel refuses every absolute link beneath a root, also one that
    // names a place inside it: those are judged by where they lead.
    if (errno == EXDEV) return ReachByPaths(root, rel);
    return Reach::kOutside;  // ELOOP and the like
}

int OpenBeneath(const std::string& root, const std::string& rel, int flags, mode_t mode) {
    int fd = OpenViaRoot(root, rel, flags, mode);
    std::string full = rel.empty() ? root : root + "/" + rel;
    if (fd == -1 && errno == EXDEV) {
        // An absolute link that may still stay inside (see ReachOf).
        if (ReachByPaths(root, rel) != Reach::kInside) {
            errno = EXDEV;
            return -1;
        }
        return open(Real(full).c_str(), flags & ~O_CREAT, mode);
    }
    if (fd != -2) return fd;
    struct stat st;
    if (lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Follow only a link that resolves inside; a dangling one could
        // create its target anywhere.
        if (ReachByPaths(root, rel) != Reach::kInside) {
            errno = EXDEV;
            return -1;
        }
        return open(Real(full).c_str(), flags, mode);
    }
    return open(full.c_str(), flags | O_NOFOLLOW, mode);
}

}  // namespace dos::internal
