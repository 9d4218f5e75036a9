// A small disk for tests that fill one: a tmpfs of a given size mounted on
// a folder and unmounted (detached) when done. Mounting needs the right to
// (root, or a container that grants it); a test skips without it.
#pragma once

#include <string>

namespace test_support {

class SmallDisk {
   public:
    SmallDisk() = default;
    ~SmallDisk() { Unmount(); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Mounts a tmpfs of `size` (as mount takes it: "64k") on `folder`, made
    // if missing. False, with the reason in `why`, when it cannot.
    bool Mount(const std::string& folder, const std::string& size, std::string& why);
    // Before the folder is removed; nothing when nothing is mounted.
    void Unmount();

   private:
    std::string folder_;
};

}  // namespace test_support
