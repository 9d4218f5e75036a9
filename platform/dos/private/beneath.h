// Keeping every DOS name inside its drive's folder: a symbolic link in a
// mapped folder may lead anywhere on the host, so whatever follows links is
// resolved beneath the drive root, where the kernel refuses a way out.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace dos::internal {

enum class Reach {
    kInside,   // the link's target exists beneath the root
    kOutside,  // following it leaves the root (or loops)
    kMissing,  // it leads nowhere yet (a dangling link)
};

// Where rel (a host path below root, "" for the root itself) leads once
// every link in it is followed.
Reach ReachOf(const std::string& root, const std::string& rel);

// open(2) of rel beneath root: a link that leads out fails with EXDEV, also
// when the call would create the file it points to.
int OpenBeneath(const std::string& root, const std::string& rel, int flags, mode_t mode);

// open(2) for reading of rel beneath root, which the caller found by its
// path a moment ago as the file known. While the root's folder is held, the
// opened file being that same file shows the folder still in place, which
// spares checking the folder apart. st is the opened file's status.
int OpenKnownBeneath(const std::string& root, const std::string& rel, int flags,
                     const struct stat& known, struct stat& st);

// Which folder a path names, as far as the kernel tells: the same device,
// inode and mount mean the same folder reached the same way.
struct Identity {
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint64_t mount = 0;  // 0 where the kernel gives no mount id
    bool operator==(const Identity&) const = default;
};

// The status of path as lstat(2) gives it, with its identity; false and
// errno as lstat sets them.
bool StatWithIdentity(const std::string& path, struct stat& st, Identity& id);

// open(2) of name in the folder root/folder (folder one name, no link),
// which the caller found by its path a moment ago as seen. While a
// DriveFolderHold lives the folder is kept open, so each call needs no
// check of the root: the path naming the same folder on the same mount
// shows it is the one. -2 when that cannot be had (no hold, no openat2,
// the folder not the one seen): the caller opens beneath the root instead.
int OpenInFolderBeneath(const std::string& root, const std::string& folder, const Identity& seen,
                        const std::string& name, int flags, mode_t mode);

// Closes the drive roots' folders held open between calls (start-up, tests).
void ReleaseRoots();

// Whether a DriveFolderHold lives: a run with no wait for the user.
bool FoldersHeld();

}  // namespace dos::internal
