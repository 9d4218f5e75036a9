/*
 * Makes a fresh folder with mkdtemp and removes it with its contents in the destructor, even where
 * a test took permissions away.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix, const std::string& base) {
    const char* tmp = std::getenv("TMPDIR");
    // An explicit base wins, then a nonempty TMPDIR, then /tmp.
    const std::string folder = !base.empty() ? base : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = folder + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder like " + pattern + ": " +
                                 std::strerror(errno));
    // mkdtemp has put the real name in place of the X's.
    path_ = pattern;
}

TempDir::~TempDir() {
    RemoveTree(path_);
}

std::string TempDir::Folder(const std::string& name) const {
    const std::string path = *this / name;
    fs::create_directories(path);
    return path;
}

void RemoveTree(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    // symlink_status does not follow a link, so the folder a link points to keeps its permissions.
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code ignored;
            // The iterator enters a folder only on the next increment, so its permissions must be
            // widened before that.
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path, ec);
}

}  // namespace test_support
