// The script walk on real files in a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mastering/tests/support.h"
#include "output.h"
#include "platform/dos/dos.h"
#include "script_walk.h"
#include "sizes.h"
#include "tests/support/close_fault.h"
#include "tests/support/folder_write_fault.h"
#include "working_storage.h"

namespace mastering {
namespace {

using testing::Compiled;
using testing::CompiledScript;
using testing::Script;

// What the reporters below saw during one test. SetUp empties it, so a test can compare whole
// lists and notice a second abort as well as a missing one.
struct Events {
    std::vector<int> lines;
    std::vector<std::string> aborts;  // "memory", "file0", "file1", "disk", "dir"
};
Events g_events;

void OnLine(uint16_t n) {
    g_events.lines.push_back(n);
}
// Like the other abort reporters here, it gives the storage back itself, because a failed walk is
// expected to leave none obtained.
void OnMemory(uint16_t) {
    g_events.aborts.push_back("memory");
    ReleaseWorkingStorage();
}
void OnFile(uint16_t kind) {
    g_events.aborts.push_back("file" + std::to_string(kind));
    ReleaseWorkingStorage();
}
void OnDisk(uint16_t) {
    g_events.aborts.push_back("disk");
    ReleaseWorkingStorage();
}
void OnDir(uint16_t) {
    g_events.aborts.push_back("dir");
    ReleaseWorkingStorage();
}

class WalkTest : public testing::ScratchShowTest {
   protected:
    void SetUp() override {
        ScratchShowTest::SetUp();
        testing::UseFakeConsole();
        ResetOutput();
        Restart();
    }
    // A fresh walk of MAIN.PRO, nothing collected or reported yet.
    void Restart() {
        g_events = Events{};
        ResetState();
        State().report = {OnLine, OnMemory, OnFile, OnDisk, OnDir};
        ASSERT_TRUE(ObtainWorkingStorage());
        State().main_script = "MAIN.PRO";
        StartDiskCollections("MAIN.PRO");
    }
    void TearDown() override {
        ResetState();
        testing::RestoreConsole();
        ScratchShowTest::TearDown();
    }
    int Walk(const std::string& description, const std::string& name = "MAIN.PRO") {
        PutScript(name, description);
        return WalkScript(name);
    }
};

// The smallest compiled script: 2 bytes of head, 22 of end record and the 7 of ".CLEAR ", which
// opens the text area. The end record is also reported as a line.
TEST_F(WalkTest, ScriptOfOnlyItsEndRecordCompilesTo31Bytes) {
    ASSERT_EQ(Walk("end\n"), 0);
    EXPECT_EQ(State().compiled, CompiledScript({}, ".CLEAR "));
    EXPECT_EQ(State().compiled.size(), 31u);
    EXPECT_EQ(g_events.lines, (std::vector<int>{1}));
    // The "Processing" line is still collected at this point and reaches the console with the
    // flush.
    FlushOutput();
    EXPECT_EQ(testing::Console().out, "Processing: MAIN.PRO\n");
}

// Line numbers follow the script, not the output: six lines are reported though two records
// remain. HELLO starts at 7, behind ".CLEAR ", and takes 6 bytes with its blank, so WORLD starts
// at 13.
TEST_F(WalkTest, SkippedAndDroppedRecordsAreCountedButLeaveNoRecord) {
    ASSERT_EQ(Walk("skip 'junk'\n29 'gone'\n11 'hello'\n29 ''\n12 'World'\nend\n"), 0);
    EXPECT_EQ(g_events.lines, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(State().compiled,
              CompiledScript({{0, 7, 2, 11}, {0, 13, 4, 12}}, ".CLEAR HELLO WORLD "));
}

// The records themselves remain, with file number 0 and text offset 0. NOWHERE.GX2 does not exist,
// so the walk would abort if the blank did not keep it from being looked up.
TEST_F(WalkTest, TextStartingWithBlankAndCodesWithoutFlagsStoreNothing) {
    // 41 would name a file and store a text; the leading blank stops both.
    ASSERT_EQ(Walk("41 ' T,NOWHERE.GX2'\n20 'ignored'\n13 ' prog.exe'\nend\n"), 0);
    EXPECT_EQ(State().compiled,
              CompiledScript({{0, 0, 0, 41}, {0, 0, 1, 20}, {0, 0, 2, 13}}, ".CLEAR "));
    EXPECT_TRUE(State().file_table.empty());
    EXPECT_TRUE(State().programs.empty());
}

// In the quoted text the first 20 characters end in blanks, so it is cut after the x and yz is
// lost. Code 60 keeps its letters' case but is still cut at the first blank. The offsets follow
// from the stored lengths: 7, then 7 + 3 = 10, then 10 + 12 = 22.
TEST_F(WalkTest, OrdinaryTextsAreUpperCasedAndCutAtTheFirstBlank) {
    // A quote keeps the case and cuts after the last non-blank of 20.
    ASSERT_EQ(Walk("11 'my picture.gx2'\n"
                   "12 '\"Say hi\"  x         yz'\n"
                   "60 'Keep Case'\n"
                   "end\n"),
              0);
    EXPECT_EQ(State().compiled, CompiledScript({{0, 7, 0, 11}, {0, 10, 1, 12}, {0, 22, 2, 60}},
                                               ".CLEAR MY \"Say hi\"  x Keep "));
}

// A quoted text keeps its first 20 characters, its case and inner blanks.
TEST_F(WalkTest, AQuotedTextKeepsItsFirstTwentyCharacters) {
    ASSERT_EQ(Walk("12 '\"Abc defghijklmnopqrs\"'\nend\n"), 0);
    EXPECT_EQ(State().compiled, CompiledScript({{0, 7, 0, 12}}, ".CLEAR \"Abc defghijklmnopqr "));
}

// Code 41 takes the file name behind the comma and code 61 the one before it. The quoted text
// keeps its case, so pic.gx2 does not match PIC.GX2 and becomes a third entry.
TEST_F(WalkTest, SharedFileNumbersExactNamesAndRunningOffsets) {
    Put("PIC.GX2", "12345");
    Put("LOGO.GX2", "ab");
    ASSERT_EQ(Walk("1 'pic.gx2'\n"
                   "41 'Title,LOGO.GX2'\n"
                   "61 'pic.gx2,more'\n"
                   "33 'logo.gx2'\n"
                   "41 '\"T\",pic.gx2'\n"
                   "end\n"),
              0);
    EXPECT_EQ(State().file_table, (std::vector<std::string>{"PIC.GX2", "LOGO.GX2", "pic.gx2"}));
    // Each offset is the sum of the sizes before it: 5 for PIC.GX2, then 2 more for LOGO.GX2. The
    // third entry adds 5 again, which leaves the running offset at 12.
    EXPECT_EQ(State().offsets, (std::vector<uint32_t>{0, 5, 7}));
    EXPECT_EQ(State().running_offset, 12u);
    EXPECT_EQ(State().compiled,
              CompiledScript(
                  {{1, 0, 0, 1}, {2, 7, 1, 41}, {1, 22, 2, 61}, {2, 35, 3, 33}, {3, 44, 4, 41}},
                  ".CLEAR TITLE,LOGO.GX2 PIC.GX2,MORE LOGO.GX2 \"T\",pic.gx2 "));
}

// The program name is raised while its arguments keep their case, and a blank and a CR close each
// command line. Blanks at the end of the input are dropped, those between name and argument stay.
TEST_F(WalkTest, ProgramCommands) {
    ASSERT_EQ(Walk("18 'setup.exe /q'\n"
                   "18 'DIR /W'\n"
                   "13 'tool.com  Arg   '\n"
                   "18 'run.bat x'\n"
                   "13 'setup.exe again'\n"
                   "end\n"),
              0);
    // A code-18 record naming an .EXE carries 13 in its parameter block.
    EXPECT_EQ(State().compiled,
              CompiledScript(
                  {{0, 7, 0, 13}, {0, 21, 1, 18}, {0, 29, 2, 13}, {0, 44, 3, 18}, {0, 55, 4, 13}},
                  ".CLEAR SETUP.EXE /q \rDIR /W \rTOOL.COM  Arg \rRUN.BAT x \rSETUP.EXE again \r"));
    // DIR names no program file and is not collected, and the second SETUP.EXE finds its name
    // already there.
    EXPECT_EQ(State().programs, (std::vector<std::string>{"SETUP.EXE", "TOOL.COM", "RUN.BAT"}));
}

// CLEAR points at offset 1, the word inside the leading ".CLEAR ", and gets file number 0. With
// code 41 the text is still stored, although the record does not point to it.
TEST_F(WalkTest, ClearIsNoFile) {
    ASSERT_EQ(Walk("1 'clear'\n41 'Now,CLEAR'\nend\n"), 0);
    EXPECT_EQ(State().compiled, CompiledScript({{0, 1, 0, 1}, {0, 1, 1, 41}}, ".CLEAR NOW,CLEAR "));
    EXPECT_TRUE(State().file_table.empty());
}

TEST_F(WalkTest, FileListsAddKnownAndNewFilesAndWriteListFiles) {
    Put("A.GX2", "aaa");
    Put("B.GX2", "b");
    Put("C.GX2", "cccc");
    ASSERT_EQ(Walk("1 'b.gx2'\n"
                   "48 '*.*'\n"
                   "48 '*.gx2'\n"
                   "47 '?.GX2'\n"
                   "end\n"),
              0);
    // 48 lists only B (file 1): list 1.FOF is file 2. 47 adds A and C
    // (3 and 4) and keeps B: list 4.FOF is file 5.
    EXPECT_EQ(State().file_table,
              (std::vector<std::string>{"B.GX2", "1.FOF", "A.GX2", "C.GX2", "4.FOF"}));
    EXPECT_EQ(State().offsets, (std::vector<uint32_t>{0, 1, 5, 8, 12}));
    EXPECT_EQ(State().running_offset, 20u);
    EXPECT_EQ(testing::ReadFile(show_.src + "/1.FOF"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF}));
    EXPECT_EQ(testing::ReadFile(show_.src + "/4.FOF"),
              (std::vector<uint8_t>{3, 0, 1, 0, 4, 0, 0xFF, 0xFF}));
    EXPECT_EQ(State().list_files, (std::vector<std::string>{"1.FOF", "4.FOF"}));
    // Every file the walk wrote or read is closed again.
    int open_here = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;  // the directory's own descriptor, closed by now
        const std::string target = std::filesystem::read_symlink(fd.path(), gone).string();
        open_here += target.rfind(show_.src + "/", 0) == 0;
    }
    EXPECT_EQ(open_here, 0);
    EXPECT_EQ(
        State().compiled,
        CompiledScript({{1, 0, 0, 1}, {0, 0, 1, 48}, {2, 0, 2, 48}, {5, 0, 3, 47}}, ".CLEAR "));
}

// NEXT.PROX is cut to NEXT.PRO and so adds nothing to the queue. A chain back to MAIN.PRO is
// already queued, and a disk change to the main script starts no further disk. The records keep
// their texts even so, with .PR2 in place of .PRO.
TEST_F(WalkTest, ChainsAndDiskChangesAreQueuedOnce) {
    ASSERT_EQ(Walk("16 'next.pro'\n"
                   "16 'main.pro'\n"
                   "16 'NEXT.PROX'\n"
                   "62 'disk2.pro'\n"
                   "62 'main.pro'\n"
                   "62 'disk2.pro'\n"
                   "end\n"),
              0);
    EXPECT_EQ(State().script_queue, (std::vector<std::string>{"MAIN.PRO", "NEXT.PRO"}));
    EXPECT_EQ(State().disk_queue, (std::vector<std::string>{"DISK2.PRO"}));
    EXPECT_EQ(State().compiled,
              CompiledScript({{0, 7, 0, 16},
                              {0, 16, 1, 16},
                              {0, 25, 2, 16},
                              {0, 34, 3, 62},
                              {0, 44, 4, 62},
                              {0, 53, 5, 62}},
                             ".CLEAR NEXT.PR2 MAIN.PR2 NEXT.PR2 DISK2.PR2 MAIN.PR2 DISK2.PR2 "));
}

// The partner of the ScriptOverBuffer case below, where one more record is refused before any line
// is reported.
TEST_F(WalkTest, FullScriptBufferIsAccepted) {
    // 400 records and the end record fill the buffer exactly.
    std::string description;
    for (int i = 0; i < 400; ++i) description += "20 'x'\n";
    description += "end\n";
    ASSERT_EQ(Walk(description), 0);
    EXPECT_EQ(State().compiled.size(), 2 + 400 * 22 + 22 + 7u);
    EXPECT_EQ(g_events.lines.size(), 401u);
}

// Makes records of code 11 with texts of a fixed length. Each takes length + 1 bytes of the text
// area, for the blank stored behind it, which is what the sums below count.
std::string Texts(int count, int length) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "11 '" + std::string(static_cast<std::size_t>(length), 'a' + i % 26) + "'\n";
    return out;
}

TEST_F(WalkTest, TextAreaAndCompiledScriptAreBoundedAtTheirSizes) {
    struct Case {
        std::string description;
        bool accepted;
        std::size_t text_area;  // when accepted
        std::size_t records;
        uint16_t last_line;  // when refused: the record that did not fit
    };
    const Case cases[] = {
        // 7 + 349 * 24 + 17 = 8400: the whole text area.
        {Texts(349, 23) + Texts(1, 16) + "end\n", true, 8400, 350, 0},
        {Texts(349, 23) + Texts(1, 17) + "end\n", false, 0, 0, 350},
        // 400 records and 8398 bytes of text: 17,222 bytes exactly.
        {Texts(391, 20) + Texts(9, 19) + "end\n", true, 8398, 400, 0},
        {Texts(399, 20) + Texts(1, 19) + "end\n", false, 0, 0, 400},
        // Text that fits its area, but the 400th record leaves no room for the end record.
        {Texts(392, 20) + Texts(8, 19) + "end\n", false, 0, 0, 400},
    };
    for (const Case& c : cases) {
        // A fresh show per case; the fixture's own TearDown ends the last.
        TearDown();
        SetUp();
        EXPECT_EQ(Walk(c.description), c.accepted ? 0 : -1);
        if (c.accepted) {
            EXPECT_EQ(State().text_area.size(), c.text_area);
            EXPECT_EQ(State().compiled.size(), 2 + 22 * c.records + 22 + c.text_area);
        } else {
            EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"file0"}));
            ASSERT_FALSE(g_events.lines.empty());
            EXPECT_EQ(g_events.lines.back(), c.last_line);
        }
    }
}

// One script that must be refused, with the only abort expected and the last line reported before
// it. A last line of 0 means that the script was turned down before its first record.
struct Refusal {
    const char* name;
    std::string description;
    const char* abort;
    int last_line;  // the line reported last
};

class WalkRefusalTest : public WalkTest, public ::testing::WithParamInterface<Refusal> {};

// PIC.GX2 exists, so a case such as c:pic.gx2 fails for the form of its name and not because the
// file is missing.
TEST_P(WalkRefusalTest, IsRefusedThroughItsReporter) {
    Put("PIC.GX2", "p");
    const Refusal& r = GetParam();
    EXPECT_EQ(Walk(r.description), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{r.abort}));
    if (r.last_line == 0) {
        EXPECT_TRUE(g_events.lines.empty());
    } else {
        ASSERT_FALSE(g_events.lines.empty());
        EXPECT_EQ(g_events.lines.back(), r.last_line);
    }
    // The abort gave the storage back.
    EXPECT_FALSE(State().obtained);
}

std::string Repeat(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WalkRefusalTest,
    ::testing::Values(Refusal{"EmptyScript", "", "file0", 0},
                      Refusal{"NoEndRecord", "11 'a'\n", "file0", 1},
                      Refusal{"CutShortRecord", "11 'a'\nraw 0102\n", "file0", 2},
                      Refusal{"CodeAbove73", "11 'a'\n74 'b'\nend\n", "file0", 2},
                      Refusal{"TextWithoutNul", "11 'abcdefghijklmnopqrstuvwx'\nend\n", "file0", 1},
                      Refusal{"EmptyProgramCommand", "13 ''\nend\n", "file0", 1},
                      Refusal{"EmptyDosCommand", "18 ''\nend\n", "file0", 1},
                      Refusal{"WildcardProgram", "13 'a*.exe'\nend\n", "file0", 1},
                      Refusal{"WildcardBatchFile", "18 'a*.bat x'\nend\n", "file0", 1},
                      Refusal{"BatchFileWithPath", "18 '..\\\\evil.bat'\nend\n", "file0", 1},
                      Refusal{"CommandLineOver21", "13 'p.exe 1234567890123456'\nend\n", "file0",
                              1},
                      Refusal{"ProgramNameOver13", "13 'abcdefghij.exe'\nend\n", "file0", 1},
                      Refusal{"ProgramWithPath", "13 '..\\\\evil.exe'\nend\n", "file0", 1},
                      Refusal{"FileNameOver13", "1 'abcdefghijk.gx2'\nend\n", "file0", 1},
                      Refusal{"FileWithDrive", "1 'c:pic.gx2'\nend\n", "file0", 1},
                      Refusal{"FileWithBackslash", "1 'sub\\\\pic.gx2'\nend\n", "file0", 1},
                      Refusal{"FileWithSlash", "1 'sub/pic.gx2'\nend\n", "file0", 1},
                      Refusal{"FileDotDot", "1 '..'\nend\n", "file0", 1},
                      Refusal{"FileAfterMissingComma", "41 'PIC.GX2'\nend\n", "file0", 1},
                      Refusal{"FileBeforeMissingComma", "61 'PIC.GX2'\nend\n", "file0", 1},
                      Refusal{"EmptyFileAfterComma", "41 'title,'\nend\n", "file0", 1},
                      Refusal{"MissingFile", "1 'pic.gx2'\n1 'none.gx2'\nend\n", "file0", 2},
                      Refusal{"PatternMatchesNothing", "47 '*.xyz'\nend\n", "file0", 1},
                      Refusal{"PatternWithDirectory", "47 '..\\\\*.*'\nend\n", "file0", 1},
                      Refusal{"ChainWithoutPro", "16 'next.scr'\nend\n", "file0", 1},
                      Refusal{"ChainOutside", "16 '..\\\\x.pro'\nend\n", "file0", 1},
                      Refusal{"DiskChangeWithDrive", "62 'a:x.pro'\nend\n", "file0", 1},
                      Refusal{"TextAreaOverflow",
                              Repeat("11 'abcdefghijklmnopqrst'\n", 400) + "end\n", "file0", 400},
                      Refusal{"ScriptOverBuffer", Repeat("20 'x'\n", 401) + "end\n", "file0", 0}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(WalkTest, AScriptNamedByAPatternIsAFileError) {
    PutScript("MAIN.PRO", "end\n");
    EXPECT_EQ(WalkScript("M*.PRO"), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"file0"}));
    EXPECT_TRUE(g_events.lines.empty());  // not a record of it read
}

// The script cannot be opened, so the abort comes before any line is reported.
TEST_F(WalkTest, MissingScriptIsAFileError) {
    EXPECT_EQ(WalkScript("ABSENT.PRO"), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"file0"}));
    EXPECT_TRUE(g_events.lines.empty());
}

// A.GX2 becomes file 1, so the list would be called 1.FOF, the name of the user's file. The walk
// must abort and leave those bytes as they were.
TEST_F(WalkTest, ForeignFileSharingAListFileNameIsNotOverwritten) {
    Put("A.GX2", "a");
    Put("1.FOF", "user data");
    EXPECT_EQ(Walk("47 'a.gx2'\nend\n"), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"file0"}));
    EXPECT_EQ(testing::ReadFile(show_.src + "/1.FOF"),
              (std::vector<uint8_t>{'u', 's', 'e', 'r', ' ', 'd', 'a', 't', 'a'}));
}

TEST_F(WalkTest, ACommandLineOfTheLongestLengthIsTaken) {
    EXPECT_EQ(Walk("13 'p.exe 123456789012345'\nend\n"), 0);  // 21 characters
    EXPECT_TRUE(g_events.aborts.empty());
}

TEST_F(WalkTest, AListFileOfAnEarlierRunIsOursAndRewritten) {
    Put("A.GX2", "a");
    Put("1.FOF", std::string("\x07\x00\xFF\xFF", 4));  // as a run before left it
    EXPECT_EQ(Walk("47 'a.gx2'\nend\n"), 0);
    EXPECT_EQ(testing::ReadFile(show_.src + "/1.FOF"), (std::vector<uint8_t>{1, 0, 0xFF, 0xFF}));
}

// A list file that does not reach the disk, written short or with a close
// that reports the loss, is a full disk, and it is not left in the show
// folder.
TEST_F(WalkTest, AListFileThatDoesNotReachTheDiskIsADiskAbort) {
    for (const bool at_close : {false, true}) {
        SCOPED_TRACE(at_close ? "not closed" : "written short");
        Restart();
        g_events = Events{};
        Put("A.GX2", "a");
        PutScript("MAIN.PRO", "47 'a.gx2'\nend\n");
        if (at_close) {
            ASSERT_TRUE(test_support::FailNextCloseOf(show_.src + "/1.FOF"));
        } else {
            // The list is the one file of the show folder the walk writes.
            ASSERT_TRUE(test_support::FailWritesIn(show_.src, 2));
        }
        EXPECT_EQ(WalkScript("MAIN.PRO"), -1);
        test_support::ClearCloseFault();
        test_support::ClearFolderWriteFault();
        EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"disk"}));
        EXPECT_FALSE(testing::Exists(show_.src + "/1.FOF"));
    }
}

TEST_F(WalkTest, TablesThatCannotGrowAreAMemoryAbort) {
    Put("PIC.GX2", "p");
    // The working storage was obtained in SetUp, so what fails now is the growth of the tables
    // during the walk, not the first allocation.
    dos::SetFreeMemory(0);
    EXPECT_EQ(Walk("1 'pic.gx2'\nend\n"), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"memory"}));
}

TEST_F(WalkTest, AListThatCannotAddItsNewFileIsAMemoryAbort) {
    Put("PIC.GX2", "p");
    dos::SetFreeMemory(0);
    EXPECT_EQ(Walk("47 '*.gx2'\nend\n"), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"memory"}));
}

// What a walk takes of DOS memory, to the byte: 18 for every file (its name
// slot and its offset) and 2 for every entry of a list. One byte less than
// that is the memory abort, at the end of a list or in its middle.
TEST_F(WalkTest, EveryFileAndListEntryTakesItsBytesOfMemory) {
    Put("A.GX2", "a");
    Put("PIC.GX2", "p");
    Put("Z.GX2", "z");
    struct Case {
        const char* script;
        uint32_t free;
        bool enough;
    } table[] = {
        {"1 'pic.gx2'\nend\n", 17, false},
        {"1 'pic.gx2'\nend\n", 18, true},
        // The list holds PIC, known already; A and Z are not listed. The list file is a file.
        {"1 'pic.gx2'\n48 '*.gx2'\nend\n", 18 + 2 + 17, false},
        {"1 'pic.gx2'\n48 '*.gx2'\nend\n", 18 + 2 + 18, true},
        // All three pictures are added and listed.
        {"47 '*.gx2'\nend\n", 3 * (18 + 2) + 17, false},
        {"47 '*.gx2'\nend\n", 3 * (18 + 2) + 18, true},
        // Out of memory in the middle of the list: at PIC's name, at its entry.
        {"47 '*.gx2'\nend\n", (18 + 2) + 17, false},
        {"47 '*.gx2'\nend\n", (18 + 2) + 18 + 1, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.script) + ", " + std::to_string(c.free) + " bytes free");
        Restart();
        dos::SetFreeMemory(c.free);
        EXPECT_EQ(Walk(c.script), c.enough ? 0 : -1);
        EXPECT_EQ(g_events.aborts,
                  c.enough ? std::vector<std::string>{} : std::vector<std::string>{"memory"});
    }
}

// Only letters change case: the marks of a DOS short name (~, {, }) stay
// as they are, and the file is found.
TEST_F(WalkTest, ANameKeepsItsMarksWhenUpperCased) {
    Put("PIC~1{A}.GX2", "p");
    EXPECT_EQ(Walk("1 'pic~1{a}.gx2'\nend\n"), 0);
    EXPECT_EQ(State().file_table, (std::vector<std::string>{"PIC~1{A}.GX2"}));
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{}));
}

// A list of every file ("*.*") that adds them is a list like any other:
// every file of the folder, the script too, and the list file after them.
TEST_F(WalkTest, AListOfEveryFileThatAddsThemNamesThemAll) {
    Put("A.GX2", "aa");
    ASSERT_EQ(Walk("47 '*.*'\nend\n"), 0);
    EXPECT_EQ(State().file_table, (std::vector<std::string>{"A.GX2", "MAIN.PRO", "2.FOF"}));
    EXPECT_EQ(testing::ReadFile(show_.src + "/2.FOF"),
              (std::vector<uint8_t>{1, 0, 2, 0, 0xFF, 0xFF}));
    EXPECT_EQ(State().compiled, CompiledScript({{3, 0, 0, 47}}, ".CLEAR "));
}

// The library's offsets are 32-bit: files that together pass 4 GB are a
// file error at the first that does not fit.
TEST_F(WalkTest, FilesOfMoreThanFourGigabytesInAllAreAFileError) {
    for (const char* name : {"A.GX2", "B.GX2"}) {
        Put(name, "");
        ASSERT_EQ(truncate((show_.src + "/" + name).c_str(), 3ll << 30), 0);
    }
    EXPECT_EQ(Walk("1 'a.gx2'\n1 'b.gx2'\nend\n"), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"file0"}));
    EXPECT_EQ(g_events.lines, (std::vector<int>{1, 2}));
}

// A name is taken up to the 13 characters of its slot, as DOS takes it: a
// base of nine letters finds the file DOS cuts it to. One character more
// is a file error.
TEST_F(WalkTest, ANameFillsItsThirteenCharactersAndNoMore) {
    Put("ABCDEFGH.GX2", "p");
    EXPECT_EQ(Walk("1 'abcdefghi.gx2'\nend\n"), 0);
    EXPECT_EQ(State().file_table, (std::vector<std::string>{"ABCDEFGHI.GX2"}));
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{}));
    Restart();
    EXPECT_EQ(Walk("1 'abcdefghij.gx2'\nend\n"), -1);
    EXPECT_EQ(g_events.aborts, (std::vector<std::string>{"file0"}));
}

}  // namespace
}  // namespace mastering
