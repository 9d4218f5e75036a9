// A bad sector for a program the test starts: words to put before the
// program in a shell command, so that its reads of one file go well for a
// number of bytes and then fail with EIO, or find the end of the file
// there (as when the file is cut while it is read). The program is run as
// built; a library loaded ahead of it (LD_PRELOAD) does the failing.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

enum class ReadFaultKind { kError, kEnd };

// The file at `path` is known by device and inode; "" when there is no
// such file or the library was not built.
std::string ChildReadFault(const std::string& path, std::size_t good_bytes,
                           ReadFaultKind kind = ReadFaultKind::kError);

}  // namespace test_support
