// Saves that run out of disk on a real, small, full file system (a tmpfs
// mounted for the test; skipped where this process may not mount): the old
// tune survives an overwrite, an append is cut back, a new file is removed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/small_disk.h"
#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

bool g_done = false;

class FullDisk : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_done = false;
        disk_ = Host("DISK");
        ASSERT_EQ(mkdir(disk_.c_str(), 0777), 0);
        std::string why;
        if (!small_disk_.Mount(disk_, "64k", why))
            GTEST_SKIP() << "cannot mount a small tmpfs: " << why;
        setenv("DOS_DRIVES", ("A=" + disk_ + ";C=" + dir_).c_str(), 1);
    }
    void TearDown() override {
        vm::Stop();
        small_disk_.Unmount();
        unsetenv("DOS_DRIVES");
        FilesTest::TearDown();
    }
    // Fills the disk, then frees one page of it.
    void FillLeavingOnePage() {
        WriteHostFile(disk_ + "/SPARE.BIN", std::string(4096, 's'));
        FILE* f = std::fopen((disk_ + "/FILLER.BIN").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string chunk(1024, 'f');
        while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
        ASSERT_EQ(std::remove((disk_ + "/SPARE.BIN").c_str()), 0);
    }
    // Saves a 2049-entry tune as `name`, answering the file question with
    // `answer` (0 = none comes), and expects the write error message.
    void SaveFailing(const std::string& name, char answer) {
        Start([] {
            SetTune(DistinctRun(2049));
            tune::Tune().saved = false;
            tune::SaveTune(0, 2048);
            g_done = true;
        });
        TypeLine(name);
        vm::Run();
        if (answer) {
            vm::Type(std::string(1, answer));
            vm::Run();
        }
        EXPECT_EQ(Status(), "Disk write error (full?)");
        vm::Type(" ");
        vm::Run();
        ASSERT_TRUE(g_done);
        EXPECT_EQ(TuneEntries(), DistinctRun(2049));
        EXPECT_FALSE(tune::Tune().saved);
    }
    std::vector<std::string> DiskFiles() {
        std::vector<std::string> names = Listing("DISK");
        std::erase(names, "FILLER.BIN");
        return names;
    }
    std::string disk_;
    test_support::SmallDisk small_disk_;
};

TEST_F(FullDisk, OverwriteKeepsTheOldTuneUnchanged) {
    const std::string old = MuzBytes(DistinctRun(100, 5000));
    WriteHostFile(disk_ + "/OLD.MUZ", old);
    FillLeavingOnePage();
    SaveFailing("a:\\old", 'o');
    EXPECT_EQ(ReadHostFile(disk_ + "/OLD.MUZ"), old);
    EXPECT_EQ(DiskFiles(), std::vector<std::string>{"OLD.MUZ"});  // no temporary left
}

TEST_F(FullDisk, AppendIsCutBackToTheOldLength) {
    // A partial last record too: it is put back as it was.
    const std::string old = MuzBytes(DistinctRun(100, 5000)) + "\x01\x02";
    WriteHostFile(disk_ + "/OLD.MUZ", old);
    FillLeavingOnePage();
    SaveFailing("a:\\old", 'a');
    EXPECT_EQ(ReadHostFile(disk_ + "/OLD.MUZ"), old);
    EXPECT_EQ(DiskFiles(), std::vector<std::string>{"OLD.MUZ"});
}

TEST_F(FullDisk, ANewFileThatDoesNotFitLeavesNothing) {
    FillLeavingOnePage();
    SaveFailing("a:\\new", 0);
    EXPECT_TRUE(DiskFiles().empty());
}

TEST_F(FullDisk, TheSameSavesSucceedWithRoom) {
    // The control: with the filler gone every form of save writes the tune.
    const std::string old = MuzBytes(DistinctRun(100, 5000));
    WriteHostFile(disk_ + "/OLD.MUZ", old);
    Start([] {
        SetTune(DistinctRun(2049));
        tune::SaveTune(0, 2048);
        g_done = true;
    });
    TypeLine("a:\\old");
    vm::Run();
    vm::Type("a");
    vm::Run();
    ASSERT_TRUE(g_done);
    Muz m;
    ASSERT_TRUE(ParseMuz(ReadHostFile(disk_ + "/OLD.MUZ"), m));
    EXPECT_EQ(m.entries.size(), 2149u);
    EXPECT_EQ(DiskFiles(), std::vector<std::string>{"OLD.MUZ"});
}

}  // namespace
}  // namespace files_test
