#include "tests/support/read_fault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace test_support {
namespace {

// Reads of the armed file: whole up to the budget, then EIO; another
// file and, after clearing, the same one read whole.
TEST(ReadFault, TheChosenFileFailsAfterItsGoodBytes) {
    TempDir dir("zen-read-fault");
    ASSERT_TRUE(WriteText(dir / "bad", std::string(100, 'b')));
    ASSERT_TRUE(WriteText(dir / "good", std::string(100, 'g')));
    EXPECT_FALSE(FailReadsAfter(dir / "none", 0));
    ASSERT_TRUE(FailReadsAfter(dir / "bad", 30));
    char buf[100];
    const int bad = open((dir / "bad").c_str(), O_RDONLY);
    ASSERT_GE(bad, 0);
    EXPECT_EQ(read(bad, buf, 20), 20);
    EXPECT_EQ(read(bad, buf, sizeof buf), 10) << "short at the budget";
    errno = 0;
    EXPECT_EQ(read(bad, buf, sizeof buf), -1);
    EXPECT_EQ(errno, EIO);
    const int good = open((dir / "good").c_str(), O_RDONLY);
    ASSERT_GE(good, 0);
    EXPECT_EQ(read(good, buf, sizeof buf), 100);
    ClearReadFault();
    EXPECT_EQ(lseek(bad, 0, SEEK_SET), 0);
    EXPECT_EQ(read(bad, buf, sizeof buf), 100);
    close(bad);
    close(good);
}

}  // namespace
}  // namespace test_support
