// A kernel without openat2 (before Linux 5.6, or a sandbox that filters
// it), for tests: a seccomp filter makes every openat2 in this process
// fail with ENOSYS from now on. Meant for a child (RunOnPipes): the filter
// cannot be taken off again.
#pragma once

namespace test_support {

// False when the filter cannot be installed.
bool RefuseOpenat2();

}  // namespace test_support
