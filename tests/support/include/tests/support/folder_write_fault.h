// A disk that fills up or goes bad under a writer, for tests: in a test
// binary linked with -Wl,--wrap=write, writes to the files of one folder
// take a given number of bytes more and then fail with an error of the
// test's choosing. The write that crosses the budget is short (it takes
// what fits and says so), as the kernel answers on a full disk. EINTR
// fails one write only, as a signal that interrupts it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

namespace test_support {

// Arms the fault on the files in `folder` (any name, also one made after
// this call); false when there is no such folder.
bool FailWritesIn(const std::string& folder, std::size_t good_bytes, int err = ENOSPC);
// Writes go through untouched again.
void ClearFolderWriteFault();

}  // namespace test_support
