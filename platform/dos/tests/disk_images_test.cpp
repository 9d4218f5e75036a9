// Floppy drives served from FAT disk images, checked against mtools: what
// the DOS services let a program put on an image is exactly what fits on
// the floppy mtools writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Quote;
using test_support::Shell;

class DiskImageTest : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!test_support::Have("mformat")) GTEST_SKIP() << "mtools is not installed";
        dir_ = std::make_unique<test_support::TempDir>("disk-image");
        image_ = *dir_ / "show.img";
        ASSERT_EQ(chdir(dir_->path().c_str()), 0);
    }
    void TearDown() override {
        unsetenv("DOS_DRIVES");
        if (dir_) dos::Init();  // ends the image drive
        if (chdir("/") != 0) ADD_FAILURE();
    }
    void Map(const std::string& mapping) {
        setenv("DOS_DRIVES", ("A=" + mapping + ";C=" + dir_->path()).c_str(), 1);
        dos::Init();
    }
    // Writes size bytes to a new file; how many the disk took.
    std::size_t Put(const std::string& name, std::size_t size) {
        dos::Handle h = -1;
        if (dos::Create(name, 0, h) != dos::kOk) return 0;
        std::string bytes(size, 'x');
        std::size_t done = 0;
        EXPECT_EQ(dos::Write(h, bytes.data(), bytes.size(), done), dos::kOk);
        dos::Close(h);
        return done;
    }
    std::string Mtools(const std::string& command) {
        return Shell("MTOOLS_SKIP_CHECK=1 " + command + " 2>&1");
    }
    std::unique_ptr<test_support::TempDir> dir_;
    std::string image_;
};

struct FormatCase {
    const char* suffix;
    int kib;
    uint32_t cluster_bytes;
    uint32_t clusters;
};

class FormatTest : public DiskImageTest, public ::testing::WithParamInterface<FormatCase> {};

// A disk filled through DOS, one file in the root and the rest in a
// folder: every byte lands on the image mtools writes, and mtools then
// finds no cluster free.
TEST_P(FormatTest, WhatFitsIsExactlyTheFloppy) {
    const FormatCase& c = GetParam();
    Map(image_ + c.suffix);
    ASSERT_EQ(dos::DiskImageFile(0), image_);
    ASSERT_EQ(dos::MakeDir("A:\\SHOW"), dos::kOk);
    const std::size_t small = Put("A:\\FIRST.TXT", 1);
    const std::size_t big = Put("A:\\SHOW\\BIG.DAT", 4u << 20);
    EXPECT_EQ(small, 1u);
    // FIRST.TXT and the folder take one cluster each; the rest is BIG.DAT's.
    EXPECT_EQ(big, static_cast<std::size_t>(c.clusters - 2) * c.cluster_bytes);
    // Nothing more fits, not even an empty file's cluster in the full folder.
    EXPECT_EQ(Put("A:\\SHOW\\MORE.DAT", 1), 0u);
    dos::Init();  // the end of the program writes the image

    struct stat st;
    ASSERT_EQ(stat(image_.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, c.kib * 1024);
    Mtools("mcopy -i " + Quote(image_) + " ::/SHOW/BIG.DAT " + Quote(*dir_ / "back"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "back"), std::string(big, 'x'));
    const std::string listing = Mtools("mdir -i " + Quote(image_) + " -/ ::");
    EXPECT_NE(listing.find(" 0 bytes free"), std::string::npos) << listing;
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         ::testing::Values(FormatCase{"", 1440, 512, 2847},
                                           FormatCase{":1200", 1200, 512, 2371},
                                           FormatCase{":720k", 720, 1024, 713},
                                           FormatCase{":360", 360, 1024, 354}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             return "Kib" + std::to_string(info.param.kib);
                         });

TEST_F(DiskImageTest, TheRootDirectoryHoldsItsSlotsAndNoMore) {
    Map(image_ + ":720");
    for (int i = 0; i < 112; ++i) {
        dos::Handle h = -1;
        ASSERT_EQ(dos::Create("A:\\F" + std::to_string(i), 0, h), dos::kOk) << i;
        dos::Close(h);
    }
    dos::Handle h = -1;
    EXPECT_EQ(dos::Create("A:\\ONEMORE", 0, h), dos::kAccessDenied);
    EXPECT_EQ(dos::MakeDir("A:\\DIR"), dos::kAccessDenied);
    // An existing name is no new entry.
    EXPECT_EQ(dos::Create("A:\\F7", 0, h), dos::kOk);
    dos::Close(h);
}

// An image made elsewhere is used as it is: its files, their attributes
// and the free space left on it; what the program adds joins them.
TEST_F(DiskImageTest, AnExistingImageKeepsItsFilesAndAttributes) {
    ASSERT_TRUE(test_support::WriteText(*dir_ / "OLD.TXT", "old"));
    Mtools("mformat -C -i " + Quote(image_) + " -f 720 ::");
    Mtools("mcopy -i " + Quote(image_) + " " + Quote(*dir_ / "OLD.TXT") + " ::/");
    Mtools("mattrib -i " + Quote(image_) + " +h ::/OLD.TXT");
    Map(image_);  // the 1.44 MB default gives way to the image's own size

    dos::Handle h = -1;
    ASSERT_EQ(dos::Open("A:\\OLD.TXT", dos::kRead, h), dos::kOk);
    char buf[8] = {};
    std::size_t got = 0;
    dos::Read(h, buf, sizeof buf, got);
    dos::Close(h);
    EXPECT_EQ(std::string(buf, got), "old");
    uint8_t attributes = 0;
    ASSERT_EQ(dos::GetAttributes("A:\\OLD.TXT", attributes), dos::kOk);
    EXPECT_TRUE(attributes & dos::kAttrHidden);
    // 720 KB: 713 clusters of 1 KB, one taken by OLD.TXT.
    EXPECT_EQ(Put("A:\\NEW.DAT", 1u << 20), 712u * 1024);
    dos::Init();

    const std::string attrs = Mtools("mattrib -i " + Quote(image_) + " -/ ::");
    EXPECT_NE(attrs.find("H      ::/OLD.TXT"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("::/NEW.DAT"), std::string::npos) << attrs;
}

TEST_F(DiskImageTest, AFileThatIsNoFatImageIsRefusedAndLeftAlone) {
    std::string junk(1474560, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 7 + 3);
    ASSERT_TRUE(test_support::WriteText(image_, junk));
    Map(image_);
    EXPECT_FALSE(dos::DriveExists(0));
    EXPECT_EQ(dos::DiskImageFile(0), "");
    dos::Init();
    EXPECT_EQ(test_support::ReadText(image_), junk);
}

TEST_F(DiskImageTest, AnUnknownFormatIsRefused) {
    Map(image_ + ":1000");
    EXPECT_FALSE(dos::DriveExists(0));
    EXPECT_FALSE(test_support::Exists(image_));
}

// The next disk goes to a new file beside the first; the first is finished.
TEST_F(DiskImageTest, ADiskChangeStartsTheNextImage) {
    Map(image_);
    ASSERT_EQ(Put("A:\\ONE.TXT", 10), 10u);
    ASSERT_EQ(dos::ChangeDiskImage(0), dos::kOk);
    EXPECT_EQ(dos::DiskImageFile(0), *dir_ / "show-2.img");
    uint8_t attributes = 0;
    EXPECT_EQ(dos::GetAttributes("A:\\ONE.TXT", attributes), dos::kFileNotFound);
    ASSERT_EQ(Put("A:\\TWO.TXT", 20), 20u);
    dos::Init();
    EXPECT_NE(Mtools("mdir -i " + Quote(image_) + " ::").find("ONE      TXT"), std::string::npos);
    const std::string second = Mtools("mdir -i " + Quote(*dir_ / "show-2.img") + " ::");
    EXPECT_NE(second.find("TWO      TXT"), std::string::npos) << second;
    EXPECT_EQ(second.find("ONE"), std::string::npos) << second;
}

int OpenDescriptors() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        n += e.exists() ? 1 : 0;
    return n;
}

// An image that cannot be made (here: larger than the process may write)
// is a write error, leaves no file behind and no descriptor open.
TEST_F(DiskImageTest, AnImageThatCannotBeMadeLeavesNothingOpen) {
    Map(image_ + ":720");
    ASSERT_EQ(Put("A:\\ONE.TXT", 10), 10u);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{100 * 1024, 100 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
        const int before = OpenDescriptors();
        const bool refused = dos::ChangeDiskImage(0) == dos::kWriteError;
        const int after = OpenDescriptors();
        _exit(!refused ? 3 : before != after ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not refused, 4: a descriptor left open";
    EXPECT_FALSE(test_support::Exists(image_));
    // The drive's own staging folder stays while it is mounted; no image
    // under way beside it.
    for (const auto& e : std::filesystem::directory_iterator(dir_->path())) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.rfind(".show.img-", 0) == 0 && name.find("-disk-") == std::string::npos)
            << name;
    }
}

// mtools keeps a name with 0x7F only as a long name; the disk gets the
// short name DOS gives it.
TEST_F(DiskImageTest, ANameWithTheHiddenMarkIsAShortName) {
    Map(image_);
    ASSERT_EQ(dos::MakeDir("A:\\\x7FSHOW"), dos::kOk);
    ASSERT_EQ(dos::SetAttributes("A:\\\x7FSHOW", dos::kAttrHidden), dos::kOk);
    dos::Init();
    const std::string bytes = test_support::ReadText(image_);
    // The root directory of a 1.44 MB disk starts at sector 19.
    const std::string root = bytes.substr(19 * 512, 224 * 32);
    const std::size_t at = root.find("\x7FSHOW      ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at % 32, 0u);
    EXPECT_EQ(static_cast<uint8_t>(root[at + 11]), 0x12);  // folder, hidden
    // No long-name entry is left in use.
    for (std::size_t e = 0; e < root.size(); e += 32) {
        if (root[e] != 0 && static_cast<uint8_t>(root[e]) != 0xE5) {
            EXPECT_NE(root[e + 11], 0x0F);
        }
    }
    EXPECT_NE(Mtools("mdir -i " + Quote(image_) + " -a ::").find("\x7FSHOW"), std::string::npos);
}

}  // namespace
