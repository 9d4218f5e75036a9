// A binary of its own: the host's handlers are put in place at the first
// output of a process, so this test must be that process's first.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/host/output_file.h"
#include "tests/support/temp_dir.h"

namespace {

volatile sig_atomic_t g_caught = 0;

TEST(OutputSignals, AProgramsOwnFileSizeHandlerStays) {
    // Only the default (ending the program) is turned into a refused write.
    signal(SIGXFSZ, [](int) { g_caught = 1; });
    test_support::TempDir dir;
    std::string error;
    ASSERT_TRUE(host::WriteWholeFile(dir / "OUT", "new", 3, error)) << error;
    raise(SIGXFSZ);
    EXPECT_EQ(g_caught, 1);
}

}  // namespace
