// Temporary folders for tests: made fresh under TMPDIR (or /tmp) and
// removed with all they hold, read-only entries included.
#pragma once

#include <string>

namespace test_support {

class TempDir {
   public:
    // The folder's name starts with `prefix`; it is made in `base` (empty:
    // TMPDIR, or /tmp). Throws std::runtime_error when it cannot be made.
    explicit TempDir(const std::string& prefix = "zen-test", const std::string& base = "");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // A path inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Makes a folder inside (and its parents); its path.
    std::string Folder(const std::string& name) const;

   private:
    std::string path_;
};

// Removes a tree, making its folders writable first so that a test that
// took write permission away still leaves nothing behind.
void RemoveTree(const std::string& path);

}  // namespace test_support
