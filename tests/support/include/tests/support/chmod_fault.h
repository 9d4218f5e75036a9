// A file whose permissions cannot be set, for tests: in a test binary linked
// with -Wl,--wrap=fchmod, the next fchmod fails with EPERM (once), as on a
// file system that keeps no permissions of its own.
#pragma once

namespace test_support {

void FailNextChmod();
// Permissions are set untouched again.
void ClearChmodFault();

}  // namespace test_support
