// The mastering routine with floppy disk changes, and the copy loop.
#include "show_disk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogue.h"
#include "file_copy.h"
#include "mastering/tests/support.h"
#include "names.h"
#include "output.h"
#include "platform/dos/dos.h"
#include "tests/support/close_fault.h"
#include "tests/support/folder_write_fault.h"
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

// A show folder that a user changes while the master runs: the change
// comes when the walk reads the script's end record (line 2).
void (*g_meddle)() = nullptr;

void MeddlingLineReporter(uint16_t line) {
    Print(Format("Script line Nr: %d\n", line));
    if (line == 2 && g_meddle != nullptr) g_meddle();
}

// A library member that changed or went since the walk took its size would
// make the offset table lie: the master stops with the file error, and says
// "Lib:" only for a member it found.
TEST_F(ShowDiskTest, AMemberChangedDuringTheMasterIsAFileError) {
    struct Case {
        const char* what;
        void (*meddle)();
        const char* tail;
    } table[] = {
        {"grown", [] { testing::WriteFile(g_root + "/src/A.GX2", std::string("aaaa")); },
         "Script line Nr: 2\nLib: A.GX2\n"},
        {"emptied", [] { testing::WriteFile(g_root + "/src/A.GX2", std::string()); },
         "Script line Nr: 2\nLib: A.GX2\n"},
        {"removed", [] { fs::remove(g_root + "/src/A.GX2"); }, "Script line Nr: 2\n"},
    };
    Reporters report = DialogueReporters();
    report.line = MeddlingLineReporter;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Remake("A=@/floppy");
        g_root = show_.root;
        Put("A.GX2", "a");
        PutScript("MAIN.PRO", "1 'a.gx2'\nend\n");
        testing::Console().out.clear();
        g_meddle = c.meddle;
        EXPECT_EQ(MasterShow("MAIN.PRO", 'D', false, true, report, "", 'C'), -1);
        g_meddle = nullptr;
        EXPECT_TRUE(testing::Console().out.ends_with(std::string(c.tail) +
                                                     "Error in processing file - Abort\n"))
            << testing::Console().out;
    }
}

// A fault armed when the walk reads line 2, once the show directory is
// made: the close of one file there fails, or the writes to its files take
// a number of bytes more and then find the disk full.
struct Arming {
    bool at_close = false;
    std::string file;  // in the show directory
    std::size_t good_bytes = 0;
};
Arming g_arming;

void ArmFault() {
    const std::string show = g_root + "/dst/SHOW";
    if (g_arming.at_close) {
        EXPECT_TRUE(test_support::FailNextCloseOf(show + "/" + g_arming.file));
    } else {
        EXPECT_TRUE(test_support::FailWritesIn(show, g_arming.good_bytes));
    }
}

// The disk fails under each file the master writes: one written short, or
// one whose close says it did not reach the disk. The master stops there
// with the full-disk abort and goes no further.
TEST_F(ShowDiskTest, EachFileThatDoesNotReachTheDiskStopsTheMaster) {
    // The compiled script, written first: 2 + 2 * 22 + 22 + 18 bytes.
    constexpr std::size_t kCompiled = 86;
    struct Case {
        const char* what;
        Arming arming;
        const char* progress;            // after the walk
        std::vector<std::string> begun;  // the files of the show directory
    } table[] = {
        {"compiled script written short", {false, "", 10}, "", {"MAIN.PR2"}},
        {"compiled script not closed", {true, "MAIN.PR2", 0}, "", {"MAIN.PR2"}},
        {"offset table written short",
         {false, "", kCompiled + 4},
         "",
         {"MAIN.PR2", "ZENTROPE.SLB"}},
        {"library not closed",
         {true, "ZENTROPE.SLB", 0},
         "Lib: A.GX2\n",
         {"MAIN.PR2", "ZENTROPE.SLB"}},
        {"player not closed",
         {true, "ZENPLAY.EXE", 0},
         "Lib: A.GX2\n",
         {"MAIN.PR2", "ZENPLAY.EXE", "ZENTROPE.SLB"}},
        {"program not closed",
         {true, "SETUP.EXE", 0},
         "Lib: A.GX2\nZENPLAY.EXE copied.\n",
         {"MAIN.PR2", "SETUP.EXE", "ZENPLAY.EXE", "ZENTROPE.SLB"}},
    };
    Reporters report = DialogueReporters();
    report.line = MeddlingLineReporter;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Remake("A=@/floppy");
        g_root = show_.root;
        Put("ZENPLAY.EXE", "MZ player");
        Put("SETUP.EXE", "MZ setup");
        Put("A.GX2", "a");
        PutScript("MAIN.PRO", "1 'a.gx2'\n13 'setup.exe'\nend\n");
        testing::Console().out.clear();
        g_arming = c.arming;
        g_meddle = ArmFault;
        const uint32_t free_before = dos::TotalFreeMemory();
        EXPECT_EQ(MasterShow("MAIN.PRO", 'D', false, true, report, "", 'C'), -1);
        g_meddle = nullptr;
        test_support::ClearCloseFault();
        test_support::ClearFolderWriteFault();
        EXPECT_EQ(dos::TotalFreeMemory(), free_before);
        EXPECT_EQ(testing::Console().out,
                  "Processing: MAIN.PRO\nScript line Nr: 1\nScript line Nr: 2\n"
                  "Script line Nr: 3\n" +
                      std::string(c.progress) + "Insufficient disk space to write file - Abort\n");
        // Nothing after the failed file was begun.
        EXPECT_EQ(testing::ListFolder(show_.dst + "/SHOW"), c.begun);
    }
}

// More files than one pass of the copy buffer holds offsets for (16,379):
// the offset table goes out in two pieces and still says where every
// member of the library is.
TEST_F(ShowDiskTest, AnOffsetTableLongerThanTheBufferIsWhole) {
    constexpr int kPictures = 16400;
    for (int i = 0; i < kPictures; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.GX2", i);
        Put(name,
            std::string(static_cast<std::size_t>(1 + i % 3), static_cast<char>('a' + i % 26)));
    }
    PutScript("MAIN.PRO", "47 '*.gx2'\nend\n");
    ASSERT_EQ(MasterShow("MAIN.PRO", 'D', false, true, DialogueReporters(), "", 'C'), 0)
        << testing::Console().out.substr(0, 400);
    const std::string library = Text(testing::ReadFile(show_.dst + "/SHOW/ZENTROPE.SLB"));
    auto at = [&](std::size_t k) {
        uint32_t v = 0;
        for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<uint8_t>(library[4 * k + b]);
        return v;
    };
    // The pictures, then the list file naming them all.
    const std::size_t files = kPictures + 1;
    ASSERT_GE(library.size(), 4 * (files + 2));
    EXPECT_EQ(at(0), 0u);
    EXPECT_EQ(at(1), 4 * (files + 2));
    for (std::size_t k = 1; k <= kPictures; ++k) {
        const std::size_t i = k - 1;
        const std::string member(1 + i % 3, static_cast<char>('a' + i % 26));
        ASSERT_EQ(library.substr(at(k), at(k + 1) - at(k)), member) << "member " << k;
    }
    std::string list;
    for (uint32_t k = 1; k <= kPictures; ++k)
        list += {static_cast<char>(k & 0xFF), static_cast<char>(k >> 8)};
    list += "\xFF\xFF";
    EXPECT_EQ(library.substr(at(files), at(files + 1) - at(files)), list);
    EXPECT_EQ(at(files + 1), library.size());
}

// DOS has 15 handles here. A show of more programs than that, with more
// file lists left by a run that was killed, masters whole: every file the
// master opens is closed again.
TEST_F(ShowDiskTest, AShowOfMoreFilesThanHandlesMastersWhole) {
    ASSERT_EQ(dos::FileLimit(), 15);
    std::string script;
    std::vector<std::string> expected = {"MAIN.PR2", "ZENTROPE.SLB"};
    for (int i = 1; i <= 20; ++i) {
        const std::string n = std::to_string(100 + i);
        Put("P" + n + ".EXE", "MZ " + n);
        Put("A" + n + ".GX2", n);
        // Each list names one new picture, the list after it: 1.FOF, 3.FOF, ...
        Put(std::to_string(2 * i - 1) + ".FOF", std::string("\x01\x00\xFF\xFF", 4));
        script += "47 'a" + n + ".gx2'\n13 'p" + n + ".exe'\n";
        expected.push_back("P" + n + ".EXE");
    }
    PutScript("MAIN.PRO", script + "end\n");
    ASSERT_EQ(MasterShow("MAIN.PRO", 'D', false, true, DialogueReporters(), "", 'C'), 0)
        << testing::Console().out;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::ListFolder(show_.dst + "/SHOW"), expected);
    EXPECT_EQ(Text(testing::ReadFile(show_.dst + "/SHOW/P120.EXE")), "MZ 120");
}

// The library's offsets are 32-bit, its table included: a member that
// fills them to the last byte is taken (here the disk is full at once, so
// the master stops at the table), one byte more is the file error before
// anything of the library is written.
TEST_F(ShowDiskTest, ALibraryFillsItsFourGigabytesAndNoMore) {
    struct Case {
        uint64_t member;
        const char* tail;
    } table[] = {
        {UINT32_MAX - 12, "Insufficient disk space to write file - Abort\n"},
        {UINT32_MAX - 11, "Error in processing file - Abort\n"},
    };
    Reporters report = DialogueReporters();
    report.line = MeddlingLineReporter;
    for (const Case& c : table) {
        SCOPED_TRACE(c.member);
        Remake("A=@/floppy");
        g_root = show_.root;
        Put("A.GX2", "");
        ASSERT_EQ(truncate((show_.src + "/A.GX2").c_str(), static_cast<off_t>(c.member)), 0);
        PutScript("MAIN.PRO", "1 'a.gx2'\nend\n");
        testing::Console().out.clear();
        // Room for the compiled script alone (2 + 22 + 22 + 7 bytes).
        g_arming = {false, "", 53};
        g_meddle = ArmFault;
        EXPECT_EQ(MasterShow("MAIN.PRO", 'D', false, true, report, "", 'C'), -1);
        g_meddle = nullptr;
        test_support::ClearFolderWriteFault();
        EXPECT_EQ(
            testing::Console().out,
            "Processing: MAIN.PRO\nScript line Nr: 1\nScript line Nr: 2\n" + std::string(c.tail));
    }
}

// With one handle, the library takes it and no member can be opened: the
// file error, for an empty member too.
TEST_F(ShowDiskTest, AMemberThatCannotBeOpenedIsAFileError) {
    for (const char* bytes : {"a", ""}) {
        SCOPED_TRACE(std::string("member of ") + std::to_string(std::strlen(bytes)) + " bytes");
        Remake("A=@/floppy");
        Put("A.GX2", bytes);
        PutScript("MAIN.PRO", "1 'a.gx2'\nend\n");
        testing::Console().out.clear();
        dos::SetFileLimit(1);
        EXPECT_EQ(MasterShow("MAIN.PRO", 'D', false, true, DialogueReporters(), "", 'C'), -1);
        dos::SetFileLimit(15);
        EXPECT_TRUE(testing::Console().out.ends_with(
            "Script line Nr: 2\nLib: A.GX2\nError in processing file - Abort\n"))
            << testing::Console().out;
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
