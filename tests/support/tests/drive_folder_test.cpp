/*
 * Checks that a DriveFolder makes its folder current, maps DOS drive letters into it and undoes
 * its changes when it goes. The first test notes the directory and sets variables, changes them
 * inside a scope and compares them after it. The second checks that the folder is made below a
 * given base and removed from there.
 */
#include "tests/support/drive_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"

namespace test_support {
namespace {

std::string Cwd() {
    return std::filesystem::current_path().string();
}

// An unset variable must differ from an empty one, so it gets a text of its own.
std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "<unset>";
}

// The folder is current with the DOS variables cleared while it lives;
// afterwards the directory and each variable are as they were.
TEST(DriveFolder, MapsDrivesInsideAndPutsEverythingBack) {
    const std::string before = Cwd();
    setenv("DOS_MEMORY", "5000", 1);
    setenv("DOS_DRIVES", "C=/nowhere", 1);
    unsetenv("DOS_FILES");
    std::string kept;
    {
        DriveFolder drives("zen-drives");
        kept = drives.path();
        // canonical resolves symbolic links, which a temporary path may contain while the current
        // directory is reported without them.
        EXPECT_EQ(std::filesystem::canonical(Cwd()), std::filesystem::canonical(kept));
        EXPECT_EQ(Env("DOS_MEMORY"), "<unset>");
        EXPECT_EQ(Env("DOS_DRIVES"), "<unset>");
        // Set only inside the scope, this one must be unset again afterwards.
        setenv("DOS_FILES", "8", 1);

        // Relative folders go below the drive folder and are made; the absolute one stays as
        // given.
        EXPECT_EQ(drives.Map("C=src;D=dst/show;A=/abs/floppy"),
                  "C=" + kept + "/src;D=" + kept + "/dst/show;A=/abs/floppy");
        EXPECT_EQ(Env("DOS_DRIVES"), "C=" + kept + "/src;D=" + kept + "/dst/show;A=/abs/floppy");
        EXPECT_EQ(ListFolder(kept), (std::vector<std::string>{"dst", "src"}));
        EXPECT_EQ(ListFolder(drives / "dst"), std::vector<std::string>{"show"});
        ASSERT_TRUE(drives.Enter("src"));
        EXPECT_EQ(std::filesystem::canonical(Cwd()), std::filesystem::canonical(kept + "/src"));
    }
    EXPECT_EQ(Cwd(), before);
    EXPECT_FALSE(Exists(kept));
    EXPECT_EQ(Env("DOS_MEMORY"), "5000");
    EXPECT_EQ(Env("DOS_DRIVES"), "C=/nowhere");
    EXPECT_EQ(Env("DOS_FILES"), "<unset>");
    unsetenv("DOS_MEMORY");
    unsetenv("DOS_DRIVES");
}

TEST(DriveFolder, IsMadeWhereAsked) {
    TempDir base("zen-base");
    {
        DriveFolder drives("inner", base.path());
        // rfind with position 0 matches only at the start.
        EXPECT_EQ(drives.path().rfind(base.path() + "/inner-", 0), 0u) << drives.path();
    }
    EXPECT_TRUE(ListFolder(base.path()).empty());
}

}  // namespace
}  // namespace test_support
