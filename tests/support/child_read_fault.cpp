/*
 * Builds the environment assignments that go before a command in a shell line, so that the started
 * program loads the read-failing library and knows which file to fail on.
 */
#include "tests/support/child_read_fault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/shell.h"

namespace test_support {

std::string ChildReadFault(const std::string& path, std::size_t good_bytes, ReadFaultKind kind) {
    struct stat st;
    const std::string library = BuildDir() + "/lib/libzen_child_read_fault.so";
    if (stat(path.c_str(), &st) != 0 || access(library.c_str(), R_OK) != 0) return "";
    // Device, inode, good bytes and kind, in the order the library scans them: inode 12 on device
    // 5, cut after 4096 bytes, gives 5:12:4096:1.
    const std::string fault = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                              std::to_string(good_bytes) + ":" +
                              (kind == ReadFaultKind::kEnd ? "1" : "0");
    // Under AddressSanitizer the library comes ahead of its runtime, which it
    // would otherwise refuse.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
        "verify_asan_link_order=0";
    return "LD_PRELOAD=" + Quote(library) + " ZEN_READ_FAULT=" + fault +
           " ASAN_OPTIONS=" + Quote(asan_options) + " ";
}

}  // namespace test_support
