// Module state of the DOS services, in one place so Init() can reset it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "private/name_cache.h"

namespace dos::internal {

struct Drive {
    bool mapped = false;
    bool image = false;            // a disk image file (private/image_drive.h)
    std::string root;              // host folder, absolute, no trailing '/'; or the image file
    std::vector<std::string> cwd;  // host names of the current directory below root
};

struct OpenFile {
    int fd = -1;
    bool device = false;
    OpenMode mode = kRead;
    bool no_kernel_copy = false;  // the host cannot copy into it directly
    bool no_splice = false;       // the host cannot hand its pages to a pipe
    int image = -1;               // drive of a file on a disk image (no fd then)
    uint32_t node = 0;            // the image drive's record of the file
    uint32_t position = 0;        // on a disk image
};

inline bool InUse(const OpenFile& f) {
    return f.fd >= 0 || f.image >= 0;
}

struct State {
    std::array<Drive, 26> drives;
    int current = 2;
    std::vector<OpenFile> files;  // slot i is handle kFirstHandle + i
    int file_limit = 15;
    uint32_t free_memory = 589824;
    NameCache name_cache;
};

// DOS hands out handles 0-4 to the standard devices.
constexpr int kFirstHandle = 5;
constexpr int kDefaultFileLimit = 15;
constexpr uint32_t kDefaultFreeMemory = 589824;
constexpr uint32_t kMaxFreeMemory = 655360;

State& S();

// Closes every handle the program holds (at start-up and at its end).
void CloseAllFiles();
// Whether the program holds as many files as it may.
bool FileLimitReached();
// A handle on the null device.
uint16_t OpenNullFile(OpenMode mode, OpenFile& file);

}  // namespace dos::internal
