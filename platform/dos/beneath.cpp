#include "private/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/dos/dos.h"
#include "private/image_drive.h"

namespace dos::internal {
namespace {

// A drive root's folder, opened once and kept (while a DriveFolderHold
// lives) as long as its path still names it. The open descriptor pins the
// folder's inode, so no folder made later can be given its number: a drive
// folder renamed, removed or replaced (a floppy changed, a mount on top)
// shows as another identity.
struct HeldRoot {
    std::string path;
    int fd = -1;
    Identity id;
};

// A folder one name below a drive root, opened through the held root and
// kept likewise: the show folder every file of a mastered disk goes into.
struct HeldFolder {
    std::string root, folder;
    int fd = -1;
    Identity id;
};

struct Beneath {
    // Kernels before 5.6 and some sandboxes have no openat2; the check then
    // falls back to comparing resolved paths, which is sound but has a
    // window between the check and the open.
    bool no_openat2 = false;
    int holds = 0;                    // DriveFolderHolds alive
    std::vector<HeldRoot> roots;      // one a drive root at most, while holds > 0
    std::vector<HeldFolder> folders;  // a few at most, while holds > 0
};
Beneath g_beneath;

bool IdentityOf(int dirfd, const char* path, int flags, Identity& id) {
    struct statx sx;
    if (statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_MNT_ID, &sx) == 0) {
        id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        id.ino = sx.stx_ino;
        id.mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        return true;
    }
    if (errno != ENOSYS && errno != EPERM) return false;
    // No statx (before Linux 4.11, or filtered): device and inode alone.
    struct stat st;
    if (fstatat(dirfd, path, &st, flags) != 0) return false;
    id = {st.st_dev, st.st_ino, 0};
    return true;
}

void Drop(std::vector<HeldRoot>::iterator it) {
    close(it->fd);
    g_beneath.roots.erase(it);
}

// The descriptor of root's folder as the path names it now: the held one
// while the identity matches (a stat instead of an open and a close), else
// a fresh one, held from then on; fresh asks for a new one in any case.
// Without a hold, a fresh one the caller closes (DoneWithRoot). -1 and
// errno as open(2) gives them.
int RootFd(const std::string& root, bool fresh) {
    if (g_beneath.holds == 0) return open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::vector<HeldRoot>& roots = g_beneath.roots;
    auto it =
        std::find_if(roots.begin(), roots.end(), [&](const HeldRoot& h) { return h.path == root; });
    if (it != roots.end()) {
        Identity now;
        if (!fresh && IdentityOf(AT_FDCWD, root.c_str(), 0, now) && now == it->id) return it->fd;
        Drop(it);
    }
    int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    HeldRoot held{root, fd, {}};
    if (!IdentityOf(fd, "", AT_EMPTY_PATH, held.id)) {
        close(fd);
        errno = ENOTDIR;
        return -1;
    }
    roots.push_back(held);
    return fd;
}

void DoneWithRoot(int fd) {
    if (g_beneath.holds == 0) close(fd);
}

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
    if (g_beneath.no_openat2) return -2;
    int dirfd = RootFd(root, false);
    if (dirfd < 0) return -1;
    long fd = OpenAt2(dirfd, rel, flags, mode);
    if (fd < 0 && errno == ESTALE && g_beneath.holds > 0) {
        // A network folder gone on the server under the held descriptor
        // (whose number the server may give again): the path may name a
        // new one.
        if ((dirfd = RootFd(root, true)) < 0) return -1;
        fd = OpenAt2(dirfd, rel, flags, mode);
    }
    int saved = errno;
    DoneWithRoot(dirfd);
    if (fd < 0 && (saved == ENOSYS || (saved == EPERM && (flags & O_PATH)))) {
        // A seccomp filter may answer EPERM instead of ENOSYS; O_PATH
        // itself never needs a permission that could be missing.
        g_beneath.no_openat2 = true;
        ReleaseRoots();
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

bool FoldersHeld() {
    return g_beneath.holds > 0;
}

void ReleaseRoots() {
    for (HeldRoot& h : g_beneath.roots) close(h.fd);
    g_beneath.roots.clear();
    for (HeldFolder& h : g_beneath.folders) close(h.fd);
    g_beneath.folders.clear();
}

}  // namespace dos::internal

namespace dos {

DriveFolderHold::DriveFolderHold() {
    ++internal::g_beneath.holds;
}

DriveFolderHold::~DriveFolderHold() {
    if (--internal::g_beneath.holds == 0) {
        internal::ReleaseRoots();
        // What a failed flush leaves is answered at the next write or close.
        internal::SyncDiskImages();
    }
}

}  // namespace dos

namespace dos::internal {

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
    if (fd >= 0 || (fd == -1 && errno != EXDEV)) return fd;
    std::string full = rel.empty() ? root : root + "/" + rel;
    if (fd == -1) {
        // An absolute link that may still stay inside (see ReachOf). What
        // it leads to is opened, never made: for O_EXCL, it is there.
        if (flags & O_EXCL) {
            errno = EEXIST;
            return -1;
        }
        if (ReachByPaths(root, rel) != Reach::kInside) {
            errno = EXDEV;
            return -1;
        }
        return open(Real(full).c_str(), flags & ~O_CREAT, mode);
    }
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

int OpenKnownBeneath(const std::string& root, const std::string& rel, int flags,
                     const struct stat& known, struct stat& st) {
    std::vector<HeldRoot>& roots = g_beneath.roots;
    auto it =
        std::find_if(roots.begin(), roots.end(), [&](const HeldRoot& h) { return h.path == root; });
    if (g_beneath.holds > 0 && !g_beneath.no_openat2 && it != roots.end()) {
        long fd = OpenAt2(it->fd, rel, flags, 0);
        if (fd >= 0) {
            int n = static_cast<int>(fd);
            if (fstat(n, &st) == 0 && st.st_dev == known.st_dev && st.st_ino == known.st_ino)
                return n;
            close(n);
        }
        // Another file, or none: the folder may have been replaced; the
        // way below checks it and opens again.
    }
    int fd = OpenBeneath(root, rel, flags, 0);
    if (fd >= 0 && fstat(fd, &st) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

namespace {

constexpr std::size_t kMaxHeldFolders = 4;

void FillStat(const struct statx& sx, struct stat& st) {
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
}

}  // namespace

bool StatWithIdentity(const std::string& path, struct stat& st, Identity& id) {
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
              STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
        FillStat(sx, st);
        id = {st.st_dev, st.st_ino, (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0};
        return true;
    }
    if (errno != ENOSYS && errno != EPERM) return false;
    if (lstat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino, 0};
    return true;
}

int OpenInFolderBeneath(const std::string& root, const std::string& folder, const Identity& seen,
                        const std::string& name, int flags, mode_t mode) {
    // Without a mount id a folder bound over itself read-only would look
    // the same: then every call checks the root as before.
    if (g_beneath.holds == 0 || g_beneath.no_openat2 || seen.mount == 0) return -2;
    std::vector<HeldFolder>& folders = g_beneath.folders;
    auto it = std::find_if(folders.begin(), folders.end(), [&](const HeldFolder& h) {
        return h.root == root && h.folder == folder;
    });
    if (it == folders.end() || !(it->id == seen)) {
        if (it != folders.end()) {
            close(it->fd);
            folders.erase(it);
        }
        const int fd = OpenViaRoot(root, folder, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) return -2;
        HeldFolder held{root, folder, fd, {}};
        if (!IdentityOf(fd, "", AT_EMPTY_PATH, held.id) || !(held.id == seen)) {
            close(fd);
            return -2;
        }
        if (folders.size() >= kMaxHeldFolders) {
            close(folders.front().fd);
            folders.erase(folders.begin());
        }
        folders.push_back(held);
        it = folders.end() - 1;
    }
    int fd;
    do {
        fd = openat(it->fd, name.c_str(), flags | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace dos::internal
