/*
 * Checks the write fault with pwrite on real files: a missing file cannot be armed, the armed one
 * takes exactly its budget, and clearing gives full writes back.
 */
#include "tests/support/write_fault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace test_support {
namespace {

// Writes to the armed file: whole up to the budget, then EIO; another file
// and, after clearing, the same one written whole.
TEST(WriteFault, TheChosenFileFailsAfterItsGoodBytes) {
    TempDir dir("zen-write-fault");
    ASSERT_TRUE(WriteText(dir / "bad", ""));
    ASSERT_TRUE(WriteText(dir / "good", ""));
    EXPECT_FALSE(FailWritesAfter(dir / "none", 0));
    ASSERT_TRUE(FailWritesAfter(dir / "bad", 30));
    const std::string bytes(100, 'w');
    const int bad = open((dir / "bad").c_str(), O_WRONLY);
    ASSERT_GE(bad, 0);
    EXPECT_EQ(pwrite(bad, bytes.data(), 20, 0), 20);
    // 20 of the 30 good bytes are spent, so 10 of these 100 go through, and the call still counts
    // as a success.
    EXPECT_EQ(pwrite(bad, bytes.data(), bytes.size(), 20), 10) << "short at the budget";
    // Cleared so that the EIO checked below comes from the failing call.
    errno = 0;
    EXPECT_EQ(pwrite(bad, bytes.data(), bytes.size(), 30), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(ReadText(dir / "bad"), std::string(30, 'w'));
    const int good = open((dir / "good").c_str(), O_WRONLY);
    ASSERT_GE(good, 0);
    EXPECT_EQ(pwrite(good, bytes.data(), bytes.size(), 0), 100);
    ClearWriteFault();
    // The descriptor that failed before works again, since the wrapper looks at the fault anew on
    // each call.
    EXPECT_EQ(pwrite(bad, bytes.data(), bytes.size(), 0), 100);
    EXPECT_EQ(ReadText(dir / "bad"), bytes);
    close(bad);
    close(good);
}

}  // namespace
}  // namespace test_support
