// A file system that refuses modes, for tests: in a test binary linked with
// -Wl,--wrap=fchmod, the next fchmod fails with EPERM (once), as a FAT or
// network share refuses a mode it cannot keep.
#pragma once

namespace test_support {

void FailNextFchmod();
// Mode changes go through untouched again.
void ClearModeFault();

}  // namespace test_support
