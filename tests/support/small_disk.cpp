/*
 * Mounts a tmpfs of limited size on a folder and unmounts it again; folder_ is set only after a
 * successful mount, so Unmount does nothing without one.
 */
#include "tests/support/small_disk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace test_support {

bool SmallDisk::Mount(const std::string& folder, const std::string& size, std::string& why) {
    Unmount();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    folder_ = folder;
    return true;
}

void SmallDisk::Unmount() {
    if (folder_.empty()) return;
    // Detaching works even while files on the disk are still open.
    umount2(folder_.c_str(), MNT_DETACH);
    folder_.clear();
}

}  // namespace test_support
