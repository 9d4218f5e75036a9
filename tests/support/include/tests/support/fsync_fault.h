// A disk that fails to commit, for tests of code that syncs with fsync: in
// a test binary linked with -Wl,--wrap=fsync, the next fsync of a plain
// file fails with EIO (once), as a bad disk fails when the cache is
// written out. (sync_fault.h is the same for fdatasync.)
#pragma once

namespace test_support {

void FailNextFsync();
// Syncs go through untouched again.
void ClearFsyncFault();
// The size the last plain file synced had when it was synced (-1: none
// yet): what a crash right after would have kept of it.
long long SizeAtLastFsync();

}  // namespace test_support
