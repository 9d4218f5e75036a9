// A close that reports a failed delayed write, for tests: in a test binary
// linked with -Wl,--wrap=close, the next close of the file at one path
// fails with EIO (once), as a network or full disk reports a write it could
// not make only at the close. The descriptor is released all the same, as
// the kernel does.
#pragma once

#include <string>

namespace test_support {

// Arms the fault on the file the path names when it is closed (the file
// need not exist yet); false when its folder is not there.
bool FailNextCloseOf(const std::string& path);
// Closes go through untouched again.
void ClearCloseFault();

}  // namespace test_support
