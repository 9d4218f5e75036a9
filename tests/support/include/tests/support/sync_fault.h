// A disk that fails to commit, for tests: in a test binary linked with
// -Wl,--wrap=fdatasync, the next fdatasync fails with EIO (once), as a bad
// disk fails when the cache is written out.
#pragma once

namespace test_support {

void FailNextSync();
// Syncs go through untouched again.
void ClearSyncFault();

}  // namespace test_support
