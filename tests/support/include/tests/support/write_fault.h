// A disk that fails midway through a write, for tests: in a test binary
// linked with -Wl,--wrap=pwrite, the positioned writes of one chosen file
// (a disk image) fail with EIO once a given number of bytes more has been
// written, under the real file layer.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// Arms the fault on the file at `path` (known by device and inode, so any
// name or handle of it); false when there is no such file.
bool FailWritesAfter(const std::string& path, std::size_t good_bytes);
// Writes go through untouched again.
void ClearWriteFault();

}  // namespace test_support
