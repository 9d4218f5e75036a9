// Floppy drives served from FAT disk images, checked against mtools: what
// the DOS services let a program put on an image is exactly what fits on
// the floppy mtools writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "tests/support/files.h"
#include "tests/support/pipe_child.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"
#include "tests/support/sync_fault.h"
#include "tests/support/temp_dir.h"
#include "tests/support/write_fault.h"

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
    // The end of the program: every image given up.
    void End() {
        unsetenv("DOS_DRIVES");
        dos::Init();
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
    End();  // the end of the program writes the image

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

// The 112th (224th) root entry is the last; a deleted one is free again.
TEST_F(DiskImageTest, TheRootDirectoryHoldsItsSlotsAndNoMore) {
    for (const auto& [suffix, slots] : {std::pair{":720", 112}, std::pair{"", 224}}) {
        SCOPED_TRACE(slots);
        std::filesystem::remove(image_);
        Map(image_ + suffix);
        for (int i = 0; i < slots; ++i) {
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
        ASSERT_EQ(dos::Delete("A:\\F3"), dos::kOk);
        EXPECT_EQ(dos::MakeDir("A:\\DIR"), dos::kOk);
        End();
        const std::string listing = Mtools("mdir -i " + Quote(image_) + " -b ::");
        EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n') + 1, slots) << listing;
    }
}

// A folder whose cluster has one slot left, on a disk with no cluster
// left: one more name fits, the next would need a cluster.
TEST_F(DiskImageTest, AFolderWithOneFreeSlotOnAFullDisk) {
    Map(image_);
    ASSERT_EQ(dos::MakeDir("A:\\SUB"), dos::kOk);
    // ".", ".." and 13 names: 15 of the cluster's 16 slots.
    for (int i = 0; i < 13; ++i) ASSERT_EQ(Put("A:\\SUB\\F" + std::to_string(i), 0), 0u);
    // The rest of the disk: 2847 clusters less SUB's.
    EXPECT_EQ(Put("A:\\FILL", 4u << 20), 2846u * 512);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\SUB\\LAST", 0, h), dos::kOk);
    dos::Close(h);
    EXPECT_EQ(dos::Create("A:\\SUB\\NOROOM", 0, h), dos::kAccessDenied);
    EXPECT_EQ(dos::MakeDir("A:\\SUB\\NODIR"), dos::kAccessDenied);
    // A byte given back makes room for the folder to grow.
    ASSERT_EQ(dos::Open("A:\\FILL", dos::kReadWrite, h), dos::kOk);
    uint32_t at = 0;
    ASSERT_EQ(dos::Seek(h, 2845 * 512, dos::kFromStart, at), dos::kOk);
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, nullptr, 0, done), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    ASSERT_EQ(dos::Create("A:\\SUB\\ROOM", 0, h), dos::kOk);
    dos::Close(h);
    End();
    if (test_support::Have("fsck.fat")) {
        int status = -1;
        const std::string check = Shell("fsck.fat -n " + Quote(image_) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
    const std::string listing = Mtools("mdir -i " + Quote(image_) + " -b ::/SUB");
    EXPECT_NE(listing.find("ROOM"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("NOROOM"), std::string::npos) << listing;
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
    End();

    const std::string attrs = Mtools("mattrib -i " + Quote(image_) + " -/ ::");
    EXPECT_NE(attrs.find("H      ::/OLD.TXT"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("::/NEW.DAT"), std::string::npos) << attrs;
}

TEST_F(DiskImageTest, AFileThatIsNoFatImageIsRefusedAndLeftAlone) {
    std::string junk(1474560, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 7 + 3);
    ASSERT_TRUE(test_support::WriteText(image_, junk));
    const std::size_t descriptors = test_support::OpenDescriptors();
    Map(image_);
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
    EXPECT_FALSE(dos::DriveExists(0));
    EXPECT_EQ(dos::DiskImageFile(0), "");
    End();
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
    End();
    EXPECT_NE(Mtools("mdir -i " + Quote(image_) + " ::").find("ONE      TXT"), std::string::npos);
    const std::string second = Mtools("mdir -i " + Quote(*dir_ / "show-2.img") + " ::");
    EXPECT_NE(second.find("TWO      TXT"), std::string::npos) << second;
    EXPECT_EQ(second.find("ONE"), std::string::npos) << second;
}

// Whether the process holds a descriptor of that file.
bool HoldsOpen(const std::string& file) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec).string() == file) return true;
    }
    return false;
}

// A next disk that cannot be made (here: larger than the process may
// write) is a write error: no file is left of it, the drive is not ready.
TEST_F(DiskImageTest, AnImageThatCannotBeMadeLeavesNothingOpen) {
    Map(image_ + ":720");
    ASSERT_EQ(Put("A:\\ONE.TXT", 10), 10u);
    const std::string second = *dir_ / "show-2.img";
    const test_support::PipeResult child = test_support::RunOnPipes([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{100 * 1024, 100 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
        const bool refused = dos::ChangeDiskImage(0) == dos::kWriteError;
        dos::Handle h = -1;
        const bool not_ready = dos::Create("A:\\X", 0, h) == dos::kDriveNotReady;
        _exit(!refused ? 3 : HoldsOpen(second) || HoldsOpen(image_) ? 4 : !not_ready ? 5 : 0);
    });
    EXPECT_EQ(child.status, 0) << "3: not refused, 4: a descriptor left open, 5: ready";
    EXPECT_FALSE(test_support::Exists(second));
    EXPECT_NE(Mtools("mdir -i " + Quote(image_) + " ::").find("ONE      TXT"), std::string::npos);
}

// mtools keeps a name with 0x7F only as a long name; the disk gets the
// short name DOS gives it.
TEST_F(DiskImageTest, ANameWithTheHiddenMarkIsAShortName) {
    Map(image_);
    ASSERT_EQ(dos::MakeDir("A:\\\x7FSHOW"), dos::kOk);
    ASSERT_EQ(dos::SetAttributes("A:\\\x7FSHOW", dos::kAttrHidden), dos::kOk);
    End();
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

std::string g_warnings;
void KeepWarning(const std::string& line) {
    g_warnings += line;
}

// A new image is formatted and every block of it taken from the host.
TEST_F(DiskImageTest, ANewImageIsWholeOnTheHostAtOnce) {
    Map(image_ + ":720");
    struct stat st;
    ASSERT_EQ(stat(image_.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 720 * 1024);
    EXPECT_GE(static_cast<int64_t>(st.st_blocks) * 512, st.st_size);
    const std::string info = Mtools("minfo -i " + Quote(image_) + " ::");
    EXPECT_NE(info.find("mformat -t 80 -h 2 -s 9 "), std::string::npos) << info;
    EXPECT_NE(info.find("cluster size: 2 sectors"), std::string::npos) << info;
}

// While a program has an image, nobody else writes it: not another
// program, not another letter of the same program.
TEST_F(DiskImageTest, AnImageInUseIsRefusedElsewhere) {
    dos::SetWarningSink(KeepWarning);
    g_warnings.clear();
    Map(image_);
    const std::size_t one_image = test_support::OpenDescriptors();
    setenv("DOS_DRIVES", ("A=" + image_ + ";B=" + image_ + ";C=" + dir_->path()).c_str(), 1);
    dos::Init();
    EXPECT_EQ(test_support::OpenDescriptors(), one_image);  // B:'s open given back
    EXPECT_TRUE(dos::DriveExists(0));
    EXPECT_FALSE(dos::DriveExists(1));
    EXPECT_EQ(g_warnings,
              "dos: DOS_DRIVES: drive B: left out: " + image_ + " is in use by another program\n");
    ASSERT_EQ(Put("A:\\MINE.TXT", 5), 5u);
    const std::string before = test_support::ReadText(image_);
    const test_support::PipeResult child = test_support::RunOnPipes([&] {
        // Another program: its own open of the file, refused the same way.
        g_warnings.clear();
        setenv("DOS_DRIVES", ("B=" + image_).c_str(), 1);
        dos::Init();
        _exit(dos::DriveExists(1)                                                    ? 3
              : g_warnings.find("is in use by another program") == std::string::npos ? 4
                                                                                     : 0);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(test_support::ReadText(image_), before);
    dos::SetWarningSink(nullptr);
    // Given up at the end of the program, the image is free for the next.
    End();
    Map(image_);
    EXPECT_TRUE(dos::DriveExists(0));
}

// The date and time as a FindFirst packs them, as one number that grows
// with the clock.
uint32_t DosStamp(time_t t) {
    struct tm tm;
    localtime_r(&t, &tm);
    const uint32_t date =
        static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    const uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

// A file made on an image, and one written there, carry the date and time
// of the clock, as DOS and mtools list them.
TEST_F(DiskImageTest, FilesCarryTheTimeTheyWereMadeOrWritten) {
    Map(image_);
    const uint32_t before = DosStamp(time(nullptr));
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\MADE.TXT", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    ASSERT_EQ(Put("A:\\WRITTEN.TXT", 700), 700u);
    const uint32_t after = DosStamp(time(nullptr));
    for (const char* name : {"A:\\MADE.TXT", "A:\\WRITTEN.TXT"}) {
        dos::FindData found;
        ASSERT_EQ(dos::FindFirst(name, 0, found), dos::kOk);
        const uint32_t stamp = uint32_t{found.date} << 16 | found.time;
        EXPECT_GE(stamp, before) << name;
        EXPECT_LE(stamp, after) << name;
    }
    End();
    // mtools reads the same day off the disk.
    struct tm tm;
    const time_t now = time(nullptr);
    localtime_r(&now, &tm);
    char day[48];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const std::string listing = Mtools("mdir -i " + Quote(image_) + " ::");
    if ((before >> 16) == (after >> 16)) {
        EXPECT_NE(listing.find(day), std::string::npos) << listing;
    }
}

// A zero-byte write past the end makes the file that long, the gap zeros,
// as DOS does (never what a deleted file left in the clusters it takes);
// then a write at the new end carries on from there.
TEST_F(DiskImageTest, AZeroByteWritePastTheEndGrowsTheFileWithZeros) {
    Map(image_);
    ASSERT_EQ(Put("A:\\OLD.BIN", 8192), 8192u);
    ASSERT_EQ(dos::Delete("A:\\OLD.BIN"), dos::kOk);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\GROWN.BIN", 0, h), dos::kOk);
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, "head", 4, done), dos::kOk);
    uint32_t at = 0;
    ASSERT_EQ(dos::Seek(h, 3000, dos::kFromStart, at), dos::kOk);
    EXPECT_EQ(dos::Write(h, nullptr, 0, done), dos::kOk);
    uint32_t size = 0;
    ASSERT_EQ(dos::FileSize(h, size), dos::kOk);
    EXPECT_EQ(size, 3000u);
    ASSERT_EQ(dos::Write(h, "tail", 4, done), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    const std::string expected = "head" + std::string(2996, '\0') + "tail";
    ASSERT_EQ(dos::Open("A:\\GROWN.BIN", dos::kRead, h), dos::kOk);
    std::string back(4000, 'x');
    ASSERT_EQ(dos::Read(h, back.data(), back.size(), done), dos::kOk);
    dos::Close(h);
    EXPECT_EQ(back.substr(0, done), expected);
    End();
    if (test_support::Have("fsck.fat")) {
        int status = -1;
        const std::string check = Shell("fsck.fat -n " + Quote(image_) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
    Mtools("mcopy -i " + Quote(image_) + " ::/GROWN.BIN " + Quote(*dir_ / "back"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "back"), expected);
}

// A path through a folder that is not there, or through a file, leads
// nowhere for every call; so does ".." above the root.
TEST_F(DiskImageTest, PathsThroughWhatIsNoFolderLeadNowhere) {
    Map(image_);
    ASSERT_EQ(Put("A:\\FILE.TXT", 3), 3u);
    ASSERT_EQ(dos::MakeDir("A:\\SUB"), dos::kOk);
    for (const char* path : {"A:\\NOSUCH\\X.TXT", "A:\\FILE.TXT\\X.TXT", "A:\\SUB\\NOSUCH\\X.TXT",
                             "A:\\..\\X.TXT", "A:\\SUB\\..\\..\\X.TXT"}) {
        SCOPED_TRACE(path);
        dos::Handle h = -1;
        EXPECT_EQ(dos::Create(path, 0, h), dos::kPathNotFound);
        EXPECT_EQ(dos::Open(path, dos::kRead, h), dos::kPathNotFound);
        EXPECT_EQ(dos::MakeDir(path), dos::kPathNotFound);
        EXPECT_EQ(dos::ChangeDir(path), dos::kPathNotFound);
        EXPECT_EQ(dos::Delete(path), dos::kPathNotFound);
        uint8_t attributes = 0;
        EXPECT_EQ(dos::GetAttributes(path, attributes), dos::kPathNotFound);
    }
    End();
    EXPECT_EQ(Mtools("mdir -i " + Quote(image_) + " -/ -b ::"), "::/FILE.TXT\n::/SUB/");
}

// A folder on the way to the current one renamed: the current folder is
// the same folder under its new path, and a name without a path goes
// there. A sibling of the same name further down is no such folder.
TEST_F(DiskImageTest, TheCurrentFolderFollowsARename) {
    Map(image_);
    ASSERT_EQ(dos::MakeDir("A:\\ONE"), dos::kOk);
    ASSERT_EQ(dos::MakeDir("A:\\ONE\\TWO"), dos::kOk);
    ASSERT_EQ(dos::MakeDir("A:\\ONE\\TWO\\TWO"), dos::kOk);
    ASSERT_EQ(dos::ChangeDir("A:\\ONE\\TWO"), dos::kOk);
    ASSERT_EQ(dos::Rename("A:\\ONE", "A:\\UNO"), dos::kOk);
    ASSERT_EQ(dos::Rename("A:\\UNO\\TWO\\TWO", "A:\\UNO\\TWO\\DOS"), dos::kOk);
    std::string dir;
    ASSERT_EQ(dos::GetCurrentDir(0, dir), dos::kOk);
    EXPECT_EQ(dir, "UNO\\TWO");
    EXPECT_EQ(Put("A:HERE.TXT", 4), 4u);
    End();
    EXPECT_EQ(Mtools("mdir -i " + Quote(image_) + " -/ -b ::"),
              "::/UNO/\n::/UNO/TWO/\n::/UNO/TWO/DOS/\n::/UNO/TWO/HERE.TXT");
}

// An image named in capitals (SHOW.IMA, as DOS tools write it) is an
// image all the same, with or without its size.
TEST_F(DiskImageTest, AnImageNamedInCapitalsIsAnImage) {
    for (const char* suffix : {"", ":720K"}) {
        SCOPED_TRACE(suffix);
        const std::string file = *dir_ / "SHOW.IMA";
        std::filesystem::remove(file);
        Map(file + suffix);
        ASSERT_EQ(dos::DiskImageFile(0), file);
        End();
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, (*suffix ? 720 : 1440) * 1024);
    }
}

// The image's flushes fail (a bad host disk): a commit says so at once,
// and the end of the program warns once for the image whose last flush
// failed, and not for one that was written out.
TEST_F(DiskImageTest, AFailedFlushIsAWriteErrorAndAWarningAtTheEnd) {
    dos::SetWarningSink(KeepWarning);
    g_warnings.clear();
    Map(image_);
    ASSERT_EQ(dos::MakeDir("A:\\FINE"), dos::kOk);
    End();
    EXPECT_EQ(g_warnings, "");

    Map(image_);
    ASSERT_EQ(dos::MakeDir("A:\\LOST"), dos::kOk);
    test_support::FailNextSync();
    End();
    EXPECT_EQ(g_warnings,
              "dos: cannot write the disk image " + image_ + ": " + std::strerror(EIO) + "\n");

    g_warnings.clear();
    Map(image_);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\COMMIT.TXT", 0, h), dos::kOk);
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, "data", 4, done), dos::kOk);
    test_support::FailNextSync();
    EXPECT_EQ(dos::Commit(h), dos::kWriteError);
    EXPECT_EQ(dos::Close(h), dos::kWriteError);
    End();
    dos::SetWarningSink(nullptr);
    test_support::ClearSyncFault();
}

// A file made anew over an old one gives the old one's clusters back at
// once, and a handle still open on it sees the empty file.
TEST_F(DiskImageTest, AFileMadeAnewGivesItsClustersBack) {
    Map(image_ + ":360");
    // 354 clusters of 1 KB: the whole disk, then the whole disk again.
    EXPECT_EQ(Put("A:\\ALL.BIN", 1u << 20), 354u * 1024);
    dos::Handle reader = -1;
    ASSERT_EQ(dos::Open("A:\\ALL.BIN", dos::kRead, reader), dos::kOk);
    EXPECT_EQ(Put("A:\\ALL.BIN", 1u << 20), 354u * 1024);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\ALL.BIN", 0, h), dos::kOk);
    uint32_t size = 1;
    ASSERT_EQ(dos::FileSize(reader, size), dos::kOk);
    EXPECT_EQ(size, 0u);
    char byte = 0;
    std::size_t done = 1;
    EXPECT_EQ(dos::Read(reader, &byte, 1, done), dos::kOk);
    EXPECT_EQ(done, 0u);
    dos::Close(h);
    dos::Close(reader);
    End();
    const std::string listing = Mtools("mdir -i " + Quote(image_) + " ::");
    EXPECT_NE(listing.find(" 362 496 bytes free"), std::string::npos) << listing;
    if (test_support::Have("fsck.fat")) {
        int status = -1;
        const std::string check = Shell("fsck.fat -n " + Quote(image_) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
}

// Renames on an image, whatever letters the names hold: in their folder,
// and into the root's first slot when that one is free.
TEST_F(DiskImageTest, RenamesTakeAnyNameAndAnyFreeSlot) {
    Map(image_);
    ASSERT_EQ(Put("A:\\FIRST.TXT", 1), 1u);  // slot 0, freed below
    ASSERT_EQ(dos::MakeDir("A:\\SUB"), dos::kOk);
    for (const char* name : {"A:\\SONG.MUZ", "A:\\SETUP.INI", "A:\\SUB\\DEEP.DAT"})
        ASSERT_EQ(Put(name, 5), 5u) << name;
    EXPECT_EQ(dos::Rename("A:\\SONG.MUZ", "A:\\TUNE.MUZ"), dos::kOk);
    EXPECT_EQ(dos::Rename("A:\\SETUP.INI", "A:\\OLD.INI"), dos::kOk);
    ASSERT_EQ(dos::Delete("A:\\FIRST.TXT"), dos::kOk);
    EXPECT_EQ(dos::Rename("A:\\SUB\\DEEP.DAT", "A:\\UP.DAT"), dos::kOk);
    End();
    // In the order of the root's slots.
    EXPECT_EQ(Mtools("mdir -i " + Quote(image_) + " -/ -b ::"),
              "::/UP.DAT\n::/SUB/\n::/TUNE.MUZ\n::/OLD.INI");
}

// The root of a drive is never removed, on an image as on a folder.
TEST_F(DiskImageTest, TheRootIsNeverRemoved) {
    Map(image_);
    ASSERT_EQ(dos::MakeDir("A:\\SUB"), dos::kOk);
    for (const char* path : {"A:\\", "A:\\SUB\\..", "C:\\"})
        EXPECT_EQ(dos::RemoveDir(path), dos::kAccessDenied) << path;
}

// Behind a folder's end (its first never-used slot) lies nothing: an entry
// another tool left there is neither listed nor opened, and the first new
// name takes the end's place.
TEST_F(DiskImageTest, NothingBehindAFoldersEndIsListed) {
    Map(image_);
    End();
    std::string bytes = test_support::ReadText(image_);
    const std::string junk = std::string("JUNK    BIN\x20", 12) + std::string(14, '\0') +
                             std::string("\x02\x00\x10\x00\x00\x00", 6);
    bytes.replace(19 * 512 + 32, 32, junk);  // the root's second slot
    ASSERT_TRUE(test_support::WriteText(image_, bytes));
    Map(image_);
    ASSERT_TRUE(dos::DriveExists(0));
    dos::FindData found;
    EXPECT_NE(dos::FindFirst("A:\\*.*", dos::kAttrHidden | dos::kAttrSystem, found), dos::kOk)
        << found.name;
    dos::Handle h = -1;
    EXPECT_EQ(dos::Open("A:\\JUNK.BIN", dos::kRead, h), dos::kFileNotFound);
    ASSERT_EQ(Put("A:\\NEW.TXT", 3), 3u);
    std::vector<std::string> names;
    for (uint16_t rc = dos::FindFirst("A:\\*.*", 0, found); rc == dos::kOk;
         rc = dos::FindNext(found))
        names.push_back(found.name);
    EXPECT_EQ(names, std::vector<std::string>{"NEW.TXT"});
    End();
    EXPECT_EQ(Mtools("mdir -i " + Quote(image_) + " -b ::"), "::/NEW.TXT");
}

// The image's host disk refuses a write midway (a bad sector): the data of
// a file, the cluster of a new folder. The DOS answer is a write error at
// once, the clusters taken for it are free again, and the disk stays whole.
TEST_F(DiskImageTest, AWriteTheHostRefusesLosesNoCluster) {
    Map(image_);
    ASSERT_EQ(Put("A:\\KEEP.TXT", 100), 100u);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\NEW.BIN", 0, h), dos::kOk);
    ASSERT_TRUE(test_support::FailWritesAfter(image_, 1000));
    const std::string data(5000, 'n');
    std::size_t done = 1;
    EXPECT_EQ(dos::Write(h, data.data(), data.size(), done), dos::kWriteError);
    EXPECT_EQ(done, 0u);
    test_support::ClearWriteFault();
    ASSERT_TRUE(test_support::FailWritesAfter(image_, 0));
    EXPECT_EQ(dos::MakeDir("A:\\DIR"), dos::kWriteError);
    test_support::ClearWriteFault();
    uint8_t attributes = 0;
    EXPECT_EQ(dos::GetAttributes("A:\\DIR", attributes), dos::kFileNotFound);
    // The same writes once the disk takes them.
    EXPECT_EQ(dos::Write(h, data.data(), data.size(), done), dos::kOk);
    EXPECT_EQ(done, data.size());
    EXPECT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(dos::MakeDir("A:\\DIR"), dos::kOk);
    End();
    if (test_support::Have("fsck.fat")) {
        int status = -1;
        const std::string check = Shell("fsck.fat -n " + Quote(image_) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
    // 2847 clusters less KEEP.TXT's one, NEW.BIN's 10 and DIR's one.
    const std::string listing = Mtools("mdir -i " + Quote(image_) + " ::");
    EXPECT_NE(listing.find(" 1 451 520 bytes free"), std::string::npos) << listing;
    Mtools("mcopy -i " + Quote(image_) + " ::/NEW.BIN " + Quote(*dir_ / "back"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "back"), data);
}

// A directory entry the host refuses to take: that call and every change
// after it is a write error (what the disk holds is no longer known), and
// the end of the program warns.
TEST_F(DiskImageTest, AnEntryTheHostRefusesStopsTheDisk) {
    Map(image_);
    ASSERT_EQ(Put("A:\\EMPTY.TXT", 0), 0u);
    ASSERT_EQ(Put("A:\\FULL.TXT", 10), 10u);
    ASSERT_TRUE(test_support::FailWritesAfter(image_, 0));
    dos::Handle h = -1;
    EXPECT_EQ(dos::Create("A:\\EMPTY.TXT", 0, h), dos::kWriteError);
    test_support::ClearWriteFault();
    EXPECT_EQ(dos::Create("A:\\OTHER.TXT", 0, h), dos::kWriteError);
    EXPECT_EQ(dos::MakeDir("A:\\DIR"), dos::kWriteError);
    EXPECT_EQ(dos::Delete("A:\\FULL.TXT"), dos::kWriteError);
    dos::SetWarningSink(KeepWarning);
    g_warnings.clear();
    End();
    dos::SetWarningSink(nullptr);
    EXPECT_EQ(g_warnings,
              "dos: cannot write the disk image " + image_ + ": " + std::strerror(EIO) + "\n");
    EXPECT_EQ(Mtools("mdir -i " + Quote(image_) + " -b ::"), "::/EMPTY.TXT\n::/FULL.TXT");
}

// A file on an image has no host path, and a file copied off it keeps the
// host mode a new file gets: an image has no permissions to carry, and a
// name not on it is not found.
TEST_F(DiskImageTest, AFileOnAnImageHasNoHostPathOrMode) {
    Map(image_);
    ASSERT_EQ(Put("A:\\TUNE.MUZ", 10), 10u);
    std::string host = "unchanged";
    EXPECT_EQ(dos::HostPath("A:\\TUNE.MUZ", host), dos::kAccessDenied);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("C:\\COPY.MUZ", 0, h), dos::kOk);
    struct stat before;
    ASSERT_EQ(stat((*dir_ / "COPY.MUZ").c_str(), &before), 0);
    EXPECT_EQ(dos::CopyHostMode("A:\\TUNE.MUZ", h), dos::kOk);
    EXPECT_EQ(dos::CopyHostMode("A:\\NOSUCH.MUZ", h), dos::kFileNotFound);
    // Nor the other way: a file on an image keeps no host mode.
    dos::Handle on_image = -1;
    ASSERT_EQ(dos::Create("A:\\COPY.MUZ", 0, on_image), dos::kOk);
    EXPECT_EQ(dos::CopyHostMode("C:\\COPY.MUZ", on_image), dos::kOk);
    dos::Close(on_image);
    // And a rename from a folder drive onto the image is to another device.
    EXPECT_EQ(dos::Rename("C:\\COPY.MUZ", "A:\\MOVED.MUZ"), dos::kNotSameDevice);
    dos::Close(h);
    struct stat after;
    ASSERT_EQ(stat((*dir_ / "COPY.MUZ").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

// A new image the host cannot write out (its flush fails) is refused at
// start, and nothing of it is left.
TEST_F(DiskImageTest, ANewImageThatCannotBeWrittenOutIsRefused) {
    dos::SetWarningSink(KeepWarning);
    g_warnings.clear();
    test_support::FailNextSync();
    Map(image_);
    test_support::ClearSyncFault();
    dos::SetWarningSink(nullptr);
    EXPECT_FALSE(dos::DriveExists(0));
    EXPECT_EQ(g_warnings, "dos: DOS_DRIVES: drive A: left out: cannot make " + image_ + ": " +
                              std::strerror(EIO) + "\n");
    EXPECT_FALSE(test_support::Exists(image_));
}

// The handle limit holds on an image too: the files open on it count.
TEST_F(DiskImageTest, TheHandleLimitHoldsOnAnImage) {
    setenv("DOS_FILES", "2", 1);
    Map(image_);
    dos::Handle a = -1, b = -1, c = -1;
    ASSERT_EQ(dos::Create("A:\\ONE", 0, a), dos::kOk);
    ASSERT_EQ(dos::Open("A:\\ONE", dos::kRead, b), dos::kOk);
    EXPECT_EQ(dos::Open("A:\\ONE", dos::kRead, c), dos::kTooManyOpenFiles);
    EXPECT_EQ(dos::Create("A:\\TWO", 0, c), dos::kTooManyOpenFiles);
    dos::Close(a);
    dos::Close(b);
    unsetenv("DOS_FILES");
}

// An image reached through a symbolic link is the image it names: the
// link stays a link, the target takes the writes.
TEST_F(DiskImageTest, ALinkToAnImageWritesTheImage) {
    const std::string target = *dir_ / "real.img";
    Mtools("mformat -C -i " + Quote(target) + " -f 1440 ::");
    ASSERT_EQ(symlink(target.c_str(), image_.c_str()), 0);
    Map(image_);
    ASSERT_EQ(Put("A:\\VIA.LNK", 3000), 3000u);
    End();
    struct stat st;
    ASSERT_EQ(lstat(image_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    Mtools("mcopy -i " + Quote(target) + " ::/VIA.LNK " + Quote(*dir_ / "back"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "back"), std::string(3000, 'x'));
}

// The boot sector of the bad images: the letter is left out with
// the field named, and not a byte of the file changes.
TEST_F(DiskImageTest, ABootSectorItCannotTrustLeavesTheImageAsItWas) {
    Mtools("mformat -C -i " + Quote(image_) + " -f 1440 ::");
    ASSERT_TRUE(test_support::WriteText(*dir_ / "KEEP.TXT", "keep"));
    Mtools("mcopy -i " + Quote(image_) + " " + Quote(*dir_ / "KEEP.TXT") + " ::/");
    std::string bytes = test_support::ReadText(image_);
    bytes[17] = '\xF0';  // 65520 root entries
    bytes[18] = '\xFF';
    ASSERT_TRUE(test_support::WriteText(image_, bytes));
    dos::SetWarningSink(KeepWarning);
    g_warnings.clear();
    Map(image_);
    dos::SetWarningSink(nullptr);
    EXPECT_FALSE(dos::DriveExists(0));
    EXPECT_EQ(g_warnings, "dos: DOS_DRIVES: drive A: left out: " + image_ +
                              " is not a FAT floppy image (root entries 65520)\n");
    End();
    EXPECT_EQ(test_support::ReadText(image_), bytes);
}

// Folders, renames, deletes and attributes as mtools reads them back, and
// a disk fsck finds nothing wrong with.
TEST_F(DiskImageTest, WhatDosDoesIsWhatMtoolsReads) {
    Map(image_ + ":720");
    ASSERT_EQ(dos::MakeDir("A:\\ONE"), dos::kOk);
    ASSERT_EQ(dos::MakeDir("A:\\ONE\\TWO"), dos::kOk);
    ASSERT_EQ(dos::ChangeDir("A:\\ONE\\TWO"), dos::kOk);
    std::string dir;
    ASSERT_EQ(dos::GetCurrentDir(0, dir), dos::kOk);
    EXPECT_EQ(dir, "ONE\\TWO");
    EXPECT_EQ(Put("A:DEEP.BIN", 5000), 5000u);  // in the current folder
    EXPECT_EQ(Put("A:..\\UP.TXT", 10), 10u);
    EXPECT_EQ(Put("A:\\GONE.TXT", 2000), 2000u);
    EXPECT_EQ(dos::RemoveDir("A:\\ONE"), dos::kCurrentDirectory);
    ASSERT_EQ(dos::ChangeDir("A:\\"), dos::kOk);
    EXPECT_EQ(dos::RemoveDir("A:\\ONE\\TWO"), dos::kAccessDenied);  // not empty
    ASSERT_EQ(dos::Rename("A:\\ONE\\UP.TXT", "A:\\MOVED.TXT"), dos::kOk);
    EXPECT_EQ(dos::Rename("A:\\ONE\\TWO", "A:\\TWO"), dos::kAccessDenied);
    ASSERT_EQ(dos::Rename("A:\\ONE\\TWO", "A:\\ONE\\THREE"), dos::kOk);
    ASSERT_EQ(dos::Delete("A:\\GONE.TXT"), dos::kOk);
    ASSERT_EQ(dos::SetAttributes("A:\\MOVED.TXT", dos::kAttrReadOnly | dos::kAttrSystem), dos::kOk);
    dos::Handle h = -1;
    EXPECT_EQ(dos::Open("A:\\MOVED.TXT", dos::kWrite, h), dos::kAccessDenied);
    EXPECT_EQ(dos::Delete("A:\\MOVED.TXT"), dos::kAccessDenied);
    dos::FindData found;
    std::vector<std::string> names;
    for (uint16_t rc = dos::FindFirst("A:\\ONE\\THREE\\*.*", dos::kAttrDirectory, found);
         rc == dos::kOk; rc = dos::FindNext(found))
        names.push_back(found.name + ":" + std::to_string(found.size));
    EXPECT_EQ(names, (std::vector<std::string>{".:0", "..:0", "DEEP.BIN:5000"}));
    End();

    int status = -1;
    if (test_support::Have("fsck.fat")) {
        const std::string check = Shell("fsck.fat -n " + Quote(image_) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
    const std::string tree = Mtools("mdir -i " + Quote(image_) + " -/ -a -b ::");
    // In the order of the root's slots: MOVED.TXT took the one GONE.TXT left.
    EXPECT_EQ(tree, "::/ONE/\n::/MOVED.TXT\n::/ONE/THREE/\n::/ONE/THREE/DEEP.BIN") << tree;
    const std::string attrs = Mtools("mattrib -i " + Quote(image_) + " ::/MOVED.TXT");
    EXPECT_EQ(attrs, "     S R     ::/MOVED.TXT") << attrs;
    Mtools("mcopy -i " + Quote(image_) + " ::/ONE/THREE/DEEP.BIN " + Quote(*dir_ / "deep"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "deep"), std::string(5000, 'x'));
}

// Two handles on one file see one file: what one writes, the other reads.
TEST_F(DiskImageTest, HandlesOnOneFileShareIt) {
    Map(image_);
    dos::Handle w = -1, r = -1;
    ASSERT_EQ(dos::Create("A:\\SHARED", 0, w), dos::kOk);
    ASSERT_EQ(dos::Open("A:\\SHARED", dos::kRead, r), dos::kOk);
    std::size_t done = 0;
    const std::string text(1500, 's');
    ASSERT_EQ(dos::Write(w, text.data(), text.size(), done), dos::kOk);
    uint32_t size = 0;
    ASSERT_EQ(dos::FileSize(r, size), dos::kOk);
    EXPECT_EQ(size, 1500u);
    std::string back(2000, '\0');
    ASSERT_EQ(dos::Read(r, back.data(), back.size(), done), dos::kOk);
    EXPECT_EQ(back.substr(0, done), text);
    EXPECT_EQ(dos::Commit(w), dos::kOk);
    EXPECT_EQ(dos::Delete("A:\\SHARED"), dos::kAccessDenied);  // open
    dos::Close(w);
    dos::Close(r);
    EXPECT_EQ(dos::Delete("A:\\SHARED"), dos::kOk);
}

// The host disk under an image: an image brought with holes (mformat
// leaves them) on a host disk that fills up, then the same disk made
// read-only. Each write the host refuses is the DOS answer at that
// moment, and the files the image had stay whole.
TEST_F(DiskImageTest, HostDiskTroubleIsTheDosErrorAtOnce) {
    test_support::SmallDisk small;
    const std::string host = dir_->Folder("host");
    std::string why;
    if (!small.Mount(host, "2m", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::string image = host + "/old.img";
    Mtools("mformat -C -i " + Quote(image) + " -f 1440 ::");
    ASSERT_TRUE(test_support::WriteText(*dir_ / "OLD.TXT", std::string(3000, 'o')));
    Mtools("mcopy -i " + Quote(image) + " " + Quote(*dir_ / "OLD.TXT") + " ::/");
    // All but a few KB of the host disk taken.
    {
        const std::string filler = host + "/filler";
        FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string chunk(4096, 'f');
        while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
        std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 16384);
    }
    Map(image);
    ASSERT_TRUE(dos::DriveExists(0));
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\NEW.BIN", 0, h), dos::kOk);
    const std::string big(200000, 'n');
    std::size_t done = 0, total = 0;
    uint16_t rc = dos::kOk;
    while (rc == dos::kOk && total < big.size()) {
        rc = dos::Write(h, big.data() + total, 20000, done);
        total += done;
    }
    EXPECT_EQ(rc, dos::kWriteError);
    dos::Close(h);
    End();
    int status = -1;
    if (test_support::Have("fsck.fat")) {
        const std::string check = Shell("fsck.fat -n " + Quote(image) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
    Mtools("mcopy -n -i " + Quote(image) + " ::/OLD.TXT " + Quote(*dir_ / "old-back"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "old-back"), std::string(3000, 'o'));
    Mtools("mcopy -n -i " + Quote(image) + " ::/NEW.BIN " + Quote(*dir_ / "new-back"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "new-back"), big.substr(0, total));

    // Read-only: the files read, every change is "write-protected".
    ASSERT_EQ(mount("tmpfs", host.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=2m"), 0)
        << std::strerror(errno);
    Map(image);
    ASSERT_TRUE(dos::DriveExists(0));
    ASSERT_EQ(dos::Open("A:\\OLD.TXT", dos::kRead, h), dos::kOk);
    std::string back(4000, '\0');
    ASSERT_EQ(dos::Read(h, back.data(), back.size(), done), dos::kOk);
    EXPECT_EQ(back.substr(0, done), std::string(3000, 'o'));
    dos::Close(h);
    EXPECT_EQ(dos::Create("A:\\MORE", 0, h), dos::kWriteProtected);
    EXPECT_EQ(dos::Open("A:\\OLD.TXT", dos::kReadWrite, h), dos::kWriteProtected);
    EXPECT_EQ(dos::MakeDir("A:\\DIR"), dos::kWriteProtected);
    EXPECT_EQ(dos::Delete("A:\\OLD.TXT"), dos::kWriteProtected);
    End();
}

// A larger disk a user may bring: FAT16, made by mkfs.fat.
TEST_F(DiskImageTest, AFat16ImageIsADiskToo) {
    if (!test_support::Have("mkfs.fat")) GTEST_SKIP() << "no dosfstools";
    int status = -1;
    Shell("mkfs.fat -F 16 -C " + Quote(image_) + " 16384 2>&1", &status);
    ASSERT_EQ(status, 0);
    Map(image_);
    ASSERT_TRUE(dos::DriveExists(0));
    ASSERT_EQ(dos::MakeDir("A:\\BIG"), dos::kOk);
    std::string data(3u << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + i / 4096);
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\BIG\\DATA.BIN", 0, h), dos::kOk);
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, data.data(), data.size(), done), dos::kOk);
    EXPECT_EQ(done, data.size());
    ASSERT_EQ(dos::Close(h), dos::kOk);
    End();
    if (test_support::Have("fsck.fat")) {
        const std::string check = Shell("fsck.fat -n " + Quote(image_) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
    Mtools("mcopy -n -i " + Quote(image_) + " ::/BIG/DATA.BIN " + Quote(*dir_ / "back"));
    EXPECT_EQ(test_support::ReadText(*dir_ / "back"), data);
}

// A file another tool gave a long name keeps no trace of it once DOS
// renames or deletes it: the long-name entries go with the old name.
TEST_F(DiskImageTest, ALongNameGoesWithTheOldName) {
    Mtools("mformat -C -i " + Quote(image_) + " -f 1440 ::");
    for (const char* name : {"Long Name One.txt", "Long Name Two.txt"}) {
        ASSERT_TRUE(test_support::WriteText(*dir_ / name, name));
        Mtools("mcopy -i " + Quote(image_) + " " + Quote(*dir_ / name) + " ::/");
    }
    Map(image_);
    ASSERT_EQ(dos::Rename("A:\\LONGNA~1.TXT", "A:\\SHORT.TXT"), dos::kOk);
    ASSERT_EQ(dos::Delete("A:\\LONGNA~2.TXT"), dos::kOk);
    End();
    EXPECT_EQ(Mtools("mdir -i " + Quote(image_) + " -b ::"), "::/SHORT.TXT");
    // No long-name part is left in use in the root (sector 19 on).
    const std::string root = test_support::ReadText(image_).substr(19 * 512, 224 * 32);
    for (std::size_t e = 0; e < root.size(); e += 32) {
        if (root[e] != 0 && static_cast<uint8_t>(root[e]) != 0xE5) {
            EXPECT_NE(root[e + 11], 0x0F) << "entry " << e / 32;
        }
    }
    int status = -1;
    const std::string check = Shell("fsck.fat -n " + Quote(image_) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
}

// A new image the host disk has no room for is refused at start, and
// nothing of it is left; a smaller one that fits is made.
TEST_F(DiskImageTest, ANewImageWithoutRoomOnTheHostIsRefusedAtStart) {
    test_support::SmallDisk small;
    const std::string host = dir_->Folder("host");
    std::string why;
    if (!small.Mount(host, "1m", why)) GTEST_SKIP() << "no small disk: " << why;
    dos::SetWarningSink(KeepWarning);
    g_warnings.clear();
    const std::size_t descriptors = test_support::OpenDescriptors();
    Map(host + "/new.img");
    dos::SetWarningSink(nullptr);
    // Nothing held either: an unnamed file kept open would keep its room.
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
    EXPECT_FALSE(dos::DriveExists(0));
    EXPECT_EQ(g_warnings, "dos: DOS_DRIVES: drive A: left out: no room on the host for " + host +
                              "/new.img (1440 KB)\n");
    EXPECT_EQ(test_support::ListFolder(host), std::vector<std::string>{});
    Map(host + "/new.img:360");
    EXPECT_TRUE(dos::DriveExists(0));
    End();
}

}  // namespace
