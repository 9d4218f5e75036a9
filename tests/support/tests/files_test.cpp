/*
 * Tests the file helpers, the temporary folder and the small disk against the real file system. In
 * the last two, an inner scope ends the object under test, so that its cleanup can be checked from
 * outside. The disk test is skipped where a tmpfs cannot be mounted.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace test_support {
namespace {

TEST(Files, BytesGoOutAndComeBackWhole) {
    TempDir dir("zen-files");
    // The explicit length of 6 keeps the zero byte, at which a plain literal would end.
    const std::string bytes("a\0b\r\n\xff", 6);
    ASSERT_TRUE(WriteText(dir / "one", bytes));
    EXPECT_EQ(ReadText(dir / "one"), bytes);
    ASSERT_TRUE(WriteBytes(dir / "one", {1, 2}));  // replaced, not appended
    EXPECT_EQ(ReadBytes(dir / "one"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(ReadText(dir / "none"), "");
    EXPECT_FALSE(WriteText(dir / "no/such/folder", "x"));
    EXPECT_TRUE(Exists(dir / "one"));
    EXPECT_FALSE(Exists(dir / "none"));
    dir.Folder("sub/deeper");
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"one", "sub"}));
    EXPECT_EQ(ListFolder(dir / "none"), std::vector<std::string>{});
    EXPECT_EQ(Chomp("line\n\n"), "line");
}

// A test that took permissions away still leaves nothing behind.
TEST(TempDir, IsFreshAndRemovedWithReadOnlyContents) {
    std::string kept;
    {
        TempDir a("zen-temp"), b("zen-temp");
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(ListFolder(a.path()).empty());
        EXPECT_EQ(std::filesystem::path(a.path()).filename().string().rfind("zen-temp-", 0), 0u);
        const std::string locked = a.Folder("locked/inner");
        ASSERT_TRUE(WriteText(locked + "/file", "x"));
        // The inner folder goes first: once the outer one has mode 0, a path through it cannot be
        // followed without root rights.
        ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
        ASSERT_EQ(chmod((a / "locked").c_str(), 0), 0);
        kept = a.path();
    }
    EXPECT_FALSE(Exists(kept));
}

}  // namespace
}  // namespace test_support

namespace test_support {
namespace {

// The disk holds about its size and no more; once unmounted, the folder is
// the plain one below again.
TEST(SmallDisk, FillsUpAtItsSizeAndGoesAway) {
    TempDir dir("zen-small-disk");
    const std::string disk = dir / "disk";
    std::string why;
    {
        SmallDisk small;
        if (!small.Mount(disk, "64k", why)) GTEST_SKIP() << "cannot mount a small tmpfs: " << why;
        FILE* f = std::fopen((disk + "/fill").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(1024, 'f');
        std::size_t written = 0;
        // The 1 MiB cap ends the loop should the size limit not hold. fflush sends each block to
        // the disk, so a full disk shows at once and a failed block is not counted.
        while (written < 1024 * 1024 &&
               std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0)
            written += block.size();
        std::fclose(f);
        EXPECT_LE(written, 64u * 1024);
        EXPECT_GE(written, 32u * 1024);
        EXPECT_EQ(ListFolder(disk), std::vector<std::string>{"fill"});
    }
    // Empty again, as the file lay on the disk and not in the folder below.
    EXPECT_TRUE(ListFolder(disk).empty());
}

}  // namespace
}  // namespace test_support
