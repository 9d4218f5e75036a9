/*
 * Makes one rename onto a chosen path fail with EIO. The wrapper, reached through the linker's
 * --wrap=rename, takes the target apart as the arming call did, so two spellings of the same
 * folder match and the target itself need not exist.
 */
#include "tests/support/rename_fault.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

struct RenameFault {
    bool armed = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
};
RenameFault g_fault;

// The folder (by device and inode) and the last name of a path.
bool Split(const std::string& path, dev_t& dev, ino_t& ino, std::string& name) {
    const std::size_t slash = path.rfind('/');
    // The slash stays with the folder, so "/x" gives "/" and not an empty path; a bare name is
    // looked for in the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}

}  // namespace

extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
    dev_t dev;
    ino_t ino;
    std::string name;
    if (g_fault.armed && Split(to, dev, ino, name) && dev == g_fault.dev && ino == g_fault.ino &&
        name == g_fault.name) {
        g_fault.armed = false;
        errno = EIO;
        return -1;
    }
    return __real_rename(from, to);
}

namespace test_support {

bool FailNextRenameOnto(const std::string& path) {
    RenameFault f;
    if (!Split(path, f.dev, f.ino, f.name)) return false;
    f.armed = true;
    g_fault = f;
    return true;
}

void ClearRenameFault() {
    g_fault = RenameFault{};
}

}  // namespace test_support
