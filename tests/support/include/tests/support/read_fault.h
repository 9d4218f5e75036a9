// A bad sector for tests: in a test binary linked with -Wl,--wrap=read,
// the host reads of one chosen file fail with EIO (or another error of the
// test's choosing) once a given number of bytes more has been read, under
// the real file layer.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

namespace test_support {

// Arms the fault on the file at `path` (known by device and inode, so any
// name or handle of it); false when there is no such file.
bool FailReadsAfter(const std::string& path, std::size_t good_bytes, int err = EIO);
// Reads go through untouched again.
void ClearReadFault();

}  // namespace test_support
