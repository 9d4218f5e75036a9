// A rename that fails, for tests: in a test binary linked with
// -Wl,--wrap=rename, the next host rename onto a chosen path fails with EIO
// (once), under the real file layer; renames elsewhere go through.
#pragma once

#include <string>

namespace test_support {

// Arms the fault for the next rename onto `path` (its folder must exist; the
// name is compared as given, the folder by device and inode).
bool FailNextRenameOnto(const std::string& path);
// Renames go through untouched again.
void ClearRenameFault();

}  // namespace test_support
