// The mastering routine with floppy disk changes, and the copy loop.
#include "show_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogue.h"
#include "file_copy.h"
#include "mastering/tests/support.h"
#include "output.h"
#include "platform/dos/dos.h"
#include "working_storage.h"

namespace mastering {
namespace {

namespace fs = std::filesystem;

// Kept outside the fixture because the key hook is a plain function pointer and cannot carry the
// test object along.
std::string g_root;
int g_swaps = 0;

// The user takes the disk out and puts an empty one in.
void SwapFloppy() {
    // The written disk is kept as disk1, disk2 and so on for later inspection. The empty folder
    // takes over the old path, so drive A: still leads to an existing place.
    fs::rename(g_root + "/floppy", g_root + "/disk" + std::to_string(++g_swaps));
    fs::create_directories(g_root + "/floppy");
}

std::string Text(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// SetUp calls Remake itself instead of the base SetUp, since the scratch show needs the floppy
// mapping from the start. The console and the output are reset before a test prints anything.
class ShowDiskTest : public testing::ScratchShowTest {
   protected:
    void SetUp() override {
        Remake("A=@/floppy");
        g_root = show_.root;
        g_swaps = 0;
        testing::UseFakeConsole();
        ResetOutput();
        ResetState();
    }
    void TearDown() override {
        ResetState();
        testing::RestoreConsole();
        ScratchShowTest::TearDown();
    }
};

// MAIN queues both further disks, so three disks come out of one call. The player belongs on the
// first alone, and the directory keeps its hidden name on each.
TEST_F(ShowDiskTest, TwoDiskChangesOnAFloppyPromptAndReuseTheDirectoryName) {
    Put("ZENPLAY.EXE", "MZ");
    Put("A.GX2", "a");
    Put("B.GX2", "bb");
    testing::WriteFile(show_.src + "/MAIN.PRO",
                       testing::Script("62 'two.pro'\n62 'three.pro'\n1 'a.gx2'\nend\n"));
    testing::WriteFile(show_.src + "/TWO.PRO", testing::Script("1 'b.gx2'\nend\n"));
    testing::WriteFile(show_.src + "/THREE.PRO", testing::Script("end\n"));
    // Other keys are ignored until Enter; the disk is swapped at the first
    // key of each prompt.
    testing::Console().keys =
        "\r"
        "x\r";
    int keys_seen = 0;
    // The hook below may not capture, so it reaches the counter through a static pointer.
    static int* seen = &keys_seen;
    testing::Console().on_key = [] {
        // The prompt is out before its key is read, however much the
        // progress before it was collected.
        const std::string& out = testing::Console().out;
        EXPECT_TRUE(out.ends_with("Press ENTER when ready.\n")) << out;
        // A prompt's first key is the very first one or one that follows an Enter. With the keys
        // Enter, x, Enter the swap happens at the first and second key but not at the third.
        if (testing::Console().next_key == 0 ||
            testing::Console().keys[testing::Console().next_key - 1] == '\r')
            SwapFloppy();
        ++*seen;
    };
    const uint32_t free_before = dos::TotalFreeMemory();
    ASSERT_EQ(MasterShow("main.pro", 'A', true, false, DialogueReporters(), "", 'C'), 0);
    EXPECT_EQ(dos::TotalFreeMemory(), free_before) << "working storage given back";
    // One key answers the first prompt and two the second, as x does not end the wait.
    EXPECT_EQ(keys_seen, 3);
    const std::string prompt =
        "Insert disk into drive A for DskChg effect. Press ENTER when ready.\n";
    // MAIN has three records and its end record, hence four line reports. The player's message
    // appears once, before the first prompt.
    EXPECT_EQ(testing::Console().out,
              "Processing: MAIN.PRO\nScript line Nr: 1\nScript line Nr: 2\nScript line Nr: "
              "3\nScript line Nr: 4\n"
              "Lib: A.GX2\nZENPLAY.EXE copied.\n" +
                  prompt +
                  "Processing: TWO.PRO\nScript line Nr: 1\nScript line Nr: 2\nLib: B.GX2\n" +
                  prompt + "Processing: THREE.PRO\nScript line Nr: 1\n");
    const std::string dir = "\x7FSHOW";
    // disk1 is the first disk, disk2 the second; the third is still in the drive.
    EXPECT_EQ(testing::ListFolder(show_.root + "/disk1/" + dir),
              (std::vector<std::string>{"MAIN.PR2", "ZENPLAY.EXE", "ZENTROPE.SLB"}));
    EXPECT_EQ(testing::ListFolder(show_.root + "/disk2/" + dir),
              (std::vector<std::string>{"TWO.PR2", "ZENTROPE.SLB"}));
    EXPECT_EQ(testing::ListFolder(show_.root + "/floppy/" + dir),
              (std::vector<std::string>{"THREE.PR2", "ZENTROPE.SLB"}));
    // The table takes 12 bytes for one file: a 0, the start at 12 and the end at 14, then the two
    // bytes of B.GX2. The length is passed because the text contains NULs.
    EXPECT_EQ(Text(testing::ReadFile(show_.root + "/disk2/" + dir + "/ZENTROPE.SLB")),
              std::string("\0\0\0\0\x0C\0\0\0\x0E\0\0\0bb", 14));
    // Reads the drives again before the attribute of the directory on A: is asked for.
    dos::Init();
    uint8_t attributes = 0;
    ASSERT_EQ(dos::GetAttributes("A:" + dir, attributes), dos::kOk);
    EXPECT_NE(attributes & dos::kAttrHidden, 0);
}

// The fake console has no keys, so the first read reports the end of input. That path runs no
// abort reporter, and the free memory shows that the storage is still returned.
TEST_F(ShowDiskTest, EndOfInputAtADiskChangeAborts) {
    testing::WriteFile(show_.src + "/MAIN.PRO", testing::Script("62 'two.pro'\nend\n"));
    const uint32_t free_before = dos::TotalFreeMemory();
    EXPECT_EQ(MasterShow("MAIN.PRO", 'A', false, false, DialogueReporters(), "", 'C'), -1);
    EXPECT_EQ(dos::TotalFreeMemory(), free_before);
    const std::string out = testing::Console().out;
    // The expected ending is 22 characters long, both line ends included.
    EXPECT_EQ(out.substr(out.size() - 22), "\nEnd of input - Abort\n");
}

// An abort takes the list files it wrote out of the user's folder again;
// a file of the user's with a list file's name stays.
TEST_F(ShowDiskTest, AnAbortLeavesNoListFileBehind) {
    Put("A.GX2", "a");
    Put("B.VOC", "b");
    // Matches the name pattern of a list file but was not written by the run, so the clean-up must
    // leave it alone.
    Put("7.FOF", "the user's own");
    struct Case {
        const char* script;
        const char* why;
    };
    // The first two cases fail inside the walk of MAIN. In the third, MAIN is walked and written,
    // and the abort comes from the walk of the script it chained to, so the clean-up must still
    // know the earlier list files.
    const Case cases[] = {
        {"48 '*.gx2'\n1 'missing.gx2'\nend\n", "a named file is missing"},
        {"48 '*.gx2'\n47 '*.voc'\n75 'x'\nend\n", "a record code is not a command"},
        {"48 '*.gx2'\n16 'other.pro'\nend\n", "a chained script is missing"},
    };
    for (const Case& c : cases) {
        testing::WriteFile(show_.src + "/MAIN.PRO", testing::Script(c.script));
        // The directory left by the case before is removed, so that each run can make it again.
        fs::remove_all(show_.dst + "/SHOW");
        testing::Console().out.clear();
        EXPECT_EQ(MasterShow("MAIN.PRO", 'D', false, true, DialogueReporters(), "", 'C'), -1)
            << c.why;
        EXPECT_TRUE(testing::Console().out.ends_with("Error in processing file - Abort\n"))
            << c.why << ": " << testing::Console().out;
        EXPECT_EQ(testing::ListFolder(show_.src),
                  (std::vector<std::string>{"7.FOF", "A.GX2", "B.VOC", "MAIN.PRO"}))
            << c.why;
    }
}

// Running out of source is no failure for CopyBytes: it returns 0 and sets the flag, and the
// caller decides. AddMember turns that flag into a file abort.
TEST_F(ShowDiskTest, ACopyEndsWhenTheSourceRunsOut) {
    ASSERT_TRUE(ObtainWorkingStorage());
    Put("SHORT.BIN", "0123456789");
    dos::Handle from = 0;
    dos::Handle to = 0;
    ASSERT_EQ(dos::Open("SHORT.BIN", dos::kRead, from), dos::kOk);
    ASSERT_EQ(dos::Create("D:OUT.BIN", 0, to), dos::kOk);
    bool ran_short = false;
    // The directory said 200,000 bytes; the file holds ten.
    EXPECT_EQ(CopyBytes(from, to, 200000, ran_short), 0);
    dos::Close(from);
    dos::Close(to);
    EXPECT_TRUE(ran_short);
    EXPECT_EQ(Text(testing::ReadFile(show_.dst + "/OUT.BIN")), "0123456789");
}

TEST_F(ShowDiskTest, LargeFilesGoThroughTheBufferInChunks) {
    ASSERT_TRUE(ObtainWorkingStorage());
    // 131,055 bytes make two full buffers and a rest of 17, so both a full and a partial chunk are
    // copied.
    std::string big(65519 * 2 + 17, '\0');
    // The i / 251 term shifts the pattern as it goes, so it does not simply repeat every 256 bytes
    // and a misplaced chunk would show.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    Put("BIG.BIN", big);
    EXPECT_EQ(CopyFile("BIG.BIN", "D:BIG.BIN"), CopyOutcome::kCopied);
    EXPECT_EQ(Text(testing::ReadFile(show_.dst + "/BIG.BIN")), big);
    Put("EMPTY.BIN", "");
    // An empty source still counts as copied and must leave an empty target behind.
    EXPECT_EQ(CopyFile("EMPTY.BIN", "D:EMPTY.BIN"), CopyOutcome::kCopied);
    EXPECT_TRUE(testing::Exists(show_.dst + "/EMPTY.BIN"));
    EXPECT_EQ(CopyFile("NONE.BIN", "D:NONE.BIN"), CopyOutcome::kMissing);
}

}  // namespace
}  // namespace mastering
