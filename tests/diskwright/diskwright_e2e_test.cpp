// diskwright from its questions to a finished show disk, run as a program
// with its answers piped in and drives mapped onto scratch folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mastering/tests/support.h"
#include "platform/dos/dos.h"
#include "tests/support/pipe_child.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using mastering::testing::Compiled;
using mastering::testing::CompiledScript;
using mastering::testing::ReadFile;
using mastering::testing::ScratchShow;
using mastering::testing::Script;

// What one run of the program leaves behind. The tests here expect status 1 from a run that
// finished its disk and 255 from one that aborted, so 1 is not a failure. The -1 stands until a
// run has filled the struct in.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Copies byte for byte with no terminator handling, so files holding NUL bytes can be compared as
// strings and a mismatch is printed by GoogleTest.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Starts the program in the show's source folder with its own session (no
// controlling terminal, so the banner goes to standard error).
// env: DOS settings for this run (DOS_MEMORY is unset unless given).
Outcome RunDiskwright(const ScratchShow& show, const std::string& input,
                      const std::map<std::string, std::string>& env = {}) {
    const std::string program = test_support::BuiltProgram("diskwright");
    // The lambda sets the process up and then replaces it with diskwright; the input string is
    // what the program reads as typed answers. The program path is worked out beforehand, outside
    // the lambda.
    const test_support::PipeResult r = test_support::RunOnPipes(
        [&] {
            // Codes 120 and 121 are neither the 1 nor the 255 the tests expect, so a run that
            // never got as far as diskwright can't pass for an abort. _exit skips the exit
            // handlers and buffered output inherited from the test process.
            if (chdir(show.src.c_str()) != 0) _exit(120);
            // Both settings are cleared before the loop applies env, so limits left in the
            // caller's environment can't change a run, while a test that passes DOS_MEMORY or
            // DOS_FILES still gets its value. Swapping the steps would drop the test's own values.
            // DOS_DRIVES is left alone here, since the drive mapping comes through it.
            unsetenv("DOS_MEMORY");
            unsetenv("DOS_FILES");
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails, because a successful execl does not return.
            _exit(121);
        },
        input);
    return {r.status, r.out, r.err};
}

using Tree = std::map<std::string, std::string>;  // relative path -> bytes ("<dir>" for folders)

// Reads a whole folder tree into a map, so two trees can be compared with == whatever order the
// file system lists them in. Contents are held in memory along with the names, which makes a
// changed byte show up as well as an added or lost file. The folder must exist: the iterator
// throws otherwise.
Tree Snapshot(const std::string& folder) {
    Tree tree;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        tree[rel] = e.is_directory() ? "<dir>" : Text(ReadFile(e.path().string()));
    }
    return tree;
}

// Builds the numbered progress output. Lines("Script line Nr: ", 2) gives "Script line Nr: 1" and
// "Script line Nr: 2", each ended by a newline; a count of 0 gives an empty string.
std::string Lines(const char* prefix, int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += prefix + std::to_string(i) + "\n";
    return out;
}

// The expected dialogue for one round of questions. The answers typed as whole lines do not appear
// in it, so those prompts run together on one line; only the two single-key answers are echoed,
// which is why they are parameters. The summary goes in just before the confirmation.
std::string Questions(const std::string& hide_key, const std::string& summary,
                      const std::string& yes_key) {
    return "\n\nEnter the script file to master: Enter the destination drive: "
           "Enter the .BAT file that will start the show: Hide files? " +
           hide_key + "\n\nEnter custom opening screen file name (ENTER for none): " + summary +
           "\nIs above information correct? " + yes_key + "\n";
}

// The expected summary block, to be passed to Questions. Names are given as the program shows
// them, after it has added extensions: "demo" is listed as DEMO.PRO and "logo" as logo.GX2. An
// empty screen leaves its line out altogether.
std::string Summary(const std::string& script, const std::string& batch, bool hidden,
                    const std::string& screen) {
    std::string out = "\n\nScript file to master is : " + script +
                      "\nTo start the show type: " + batch + "\nThe mastered files will be " +
                      (hidden ? "HIDDEN" : "NOT HIDDEN") + "\n";
    if (!screen.empty()) out += "Custom Opening Screen File is: " + screen + "\n";
    return out;
}

// Low byte first, so 28 becomes 1C 00 00 00, whatever the byte order of the machine running the
// test.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A library from its offset table written out by hand and its members.
std::string Library(const std::vector<uint32_t>& table, const std::vector<std::string>& members) {
    std::string out;
    // A library of n members has n + 2 table entries: a leading 0, the start of each member, and
    // the end of the last one. The first member starts right after the table, at 4 * (n + 2). With
    // the one member "pp" that is 0, 12, 14; with none it is 0, 8. The callers write these numbers
    // out, so the expected offsets are not computed by the same logic as the program's.
    for (uint32_t v : table) Put32(out, v);
    for (const std::string& m : members) out += m;
    return out;
}

// Counts up from 0 and wraps after 255. Even the first 100 bytes include NUL, line feed, carriage
// return and 0x1A, so a copy that treated the data as text would change it.
std::string AllBytes(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(i);
    return out;
}

// The shared base of the tests below. show_, Put, PutScript and Remake come from ScratchShowTest;
// what is added here is reading back from the destination folder and asking the DOS layer for
// attributes.
class DiskwrightTest : public mastering::testing::ScratchShowTest {
   protected:
    std::string Dst(const std::string& rel) { return Text(ReadFile(show_.dst + "/" + rel)); }
    // Asks through a DOS path such as D:SHOW, in the test's own process, so the drive mapping must
    // be set here too and not only for the child. A failed query is reported by the EXPECT and
    // yields 0, which a check for "not hidden" alone would not notice.
    uint8_t DosAttributes(const std::string& dos_path) {
        dos::Init();
        uint8_t attributes = 0;
        EXPECT_EQ(dos::GetAttributes(dos_path, attributes), dos::kOk) << dos_path;
        return attributes;
    }
};

// Compared as a prefix of standard error, so that whatever follows the banner there does not
// matter.
const char kBanner[] = "Zentrope Diskwright Version 3.6\r\n";

// Covers most script features in a single run. The number beside each script line is its
// zero-based index, which reappears as the third value of the compiled records below. Changing the
// order of the lines shifts file numbers, text offsets and library contents together.
TEST_F(DiskwrightTest, MastersAShowWithFilesListsProgramsAndAChain) {
    const std::string pic = AllBytes(100);
    Put("PIC.GX2", pic);
    Put("SND1.VOC", "s1-sound");
    Put("SND2.VOC", "s2!");
    Put("LOGO.GX2", "logo-screen");
    Put("ZENPLAY.EXE", "MZ player");
    Put("SETUP.EXE", "MZ setup");
    PutScript("DEMO.PRO",
              "11 'welcome to the show'\n"  //  0 text WELCOME at 7
              "skip 'old'\n"                //  1
              "29 'dropped'\n"              //  2
              "41 'Title,pic.gx2'\n"        //  3 text at 15, file 1
              "1 'PIC.GX2'\n"               //  4 file 1 again
              "1 ' pic.gx2'\n"              //  5 leading blank: nothing
              "18 'setup.exe /q'\n"         //  6 becomes 13, at 29
              "18 'DIR /W'\n"               //  7 stays 18, at 43
              "1 'clear'\n"                 //  8 CLEAR
              "48 '*.*'\n"                  //  9 no list
              "48 '*.gx2'\n"                // 10 only PIC: 1.FOF is file 2
              "47 'snd?.voc'\n"             // 11 SND1, SND2 are 3 and 4: 4.FOF is file 5
              "16 'next.pro'\n"             // 12 at 51
              "12 '\"Mixed Case\"'\n"       // 13 at 60
              "end\n");
    PutScript("NEXT.PRO",
              "16 'demo.pro'\n"  // back to the first script: not walked again
              "33 'snd1.voc'\n"  // shares file 3
              "13 'tool.com'\n"  // not in the current directory: skipped quietly
              "end\n");
    // Taken after the last input file has been written and before the run, so the comparison at
    // the end shows whether mastering touched its sources.
    const Tree before = Snapshot(show_.src);

    // Script, drive and batch name are lines ended by a newline. "Hide files?" takes a single key,
    // so the n is followed directly by the opening screen's name, and the final y needs no newline
    // either.
    const Outcome run = RunDiskwright(show_, "demo\nd:\ngo\nnlogo\ny");

    EXPECT_EQ(run.status, 1);
    // The line counts include the end record: 14 lines plus end make 15, and 3 plus end make 4.
    // NEXT.PRO chains back to DEMO.PRO, yet that script is processed once. The Lib lines follow
    // the file numbers, with the generated lists taking numbers 2 and 5.
    EXPECT_EQ(run.out, Questions("n", Summary("DEMO.PRO", "GO.BAT", false, "logo.GX2"), "y") +
                           "Processing: DEMO.PRO\n" + Lines("Script line Nr: ", 15) +
                           "Processing: NEXT.PRO\n" + Lines("Script line Nr: ", 4) +
                           "Lib: PIC.GX2\nLib: 1.FOF\nLib: SND1.VOC\nLib: SND2.VOC\nLib: 4.FOF\n"
                           "ZENPLAY.EXE copied.\nlogo.GX2 copied.\n");
    EXPECT_EQ(run.err.rfind(kBanner, 0), 0u) << run.err;

    EXPECT_EQ(Dst("GO.BAT"),
              "echo OFF\r\ncd SHOW\r\nzenplay DEMO -clogo.GX2\r\ncd ..\r\necho ON\r\n");
    EXPECT_EQ(ReadFile(show_.dst + "/SHOW/DEMO.PR2"),
              CompiledScript(
                  {{0, 7, 0, 11},
                   {1, 15, 3, 41},
                   {1, 0, 4, 1},
                   {0, 0, 5, 1},
                   {0, 29, 6, 13},
                   {0, 43, 7, 18},
                   {0, 1, 8, 1},
                   {0, 0, 9, 48},
                   {2, 0, 10, 48},
                   {5, 0, 11, 47},
                   {0, 51, 12, 16},
                   {0, 60, 13, 12}},
                  ".CLEAR WELCOME TITLE,PIC.GX2 SETUP.EXE /q \rDIR /W \rNEXT.PR2 \"Mixed Case\" "));
    // The chained script has a text area of its own, starting again at 7, but shares the file
    // numbering of the disk: SND1.VOC is still file 3 here. The program that was not found keeps
    // its record and text; only its copy is left out.
    EXPECT_EQ(ReadFile(show_.dst + "/SHOW/NEXT.PR2"),
              CompiledScript({{0, 7, 0, 16}, {3, 16, 1, 33}, {0, 25, 2, 13}},
                             ".CLEAR DEMO.PR2 SND1.VOC TOOL.COM \r"));
    // A list member holds 16-bit file numbers, low byte first, ended by FF FF. The first names
    // file 1; the second names files 3 and 4. The lengths are given explicitly because the
    // literals contain NUL bytes, at which the string would otherwise end.
    const std::string fof1("\x01\x00\xFF\xFF", 4);
    const std::string fof4("\x03\x00\x04\x00\xFF\xFF", 6);
    // Five members give seven entries of 4 bytes, so the first member starts at 28. Their sizes
    // 100, 4, 8, 3 and 6 lead to 128, 132, 140, 143 and the end at 149.
    EXPECT_EQ(Dst("SHOW/ZENTROPE.SLB"),
              Library({0, 28, 128, 132, 140, 143, 149}, {pic, fof1, "s1-sound", "s2!", fof4}));
    EXPECT_EQ(Dst("SHOW/ZENPLAY.EXE"), "MZ player");
    EXPECT_EQ(Dst("SHOW/LOGO.GX2"), "logo-screen");
    EXPECT_EQ(Dst("SHOW/SETUP.EXE"), "MZ setup");
    // Exactly these, and the sources as they were: the list files are gone.
    Tree expected_dst = {{"GO.BAT", ""},
                         {"SHOW", ""},
                         {"SHOW/DEMO.PR2", ""},
                         {"SHOW/NEXT.PR2", ""},
                         {"SHOW/ZENTROPE.SLB", ""},
                         {"SHOW/ZENPLAY.EXE", ""},
                         {"SHOW/LOGO.GX2", ""},
                         {"SHOW/SETUP.EXE", ""}};
    Tree got = Snapshot(show_.dst);
    // The bytes have been checked above, so both trees are compared by name alone. TOOL.COM must
    // not turn up here, nor may any .FOF file.
    for (auto& [k, v] : got) v = "";
    EXPECT_EQ(got, expected_dst);
    EXPECT_EQ(Snapshot(show_.src), before);
    EXPECT_EQ(DosAttributes("D:SHOW") & dos::kAttrHidden, 0);
}

// The smallest show, with every question answered in the other case and no player to copy. A
// missing ZENPLAY.EXE is only reported: the run still finishes with status 1.
TEST_F(DiskwrightTest, EmptyShowHiddenWithoutPlayer) {
    PutScript("EMPTY.PRO", "end\n");
    const Outcome run = RunDiskwright(show_, "Empty\nD\nrun.batch\nY\nY");
    EXPECT_EQ(run.status, 1);
    // The summary repeats the batch name as typed, in capitals, with its five-letter extension;
    // the shortening to RUN.BAT shows only in the file that is written.
    EXPECT_EQ(run.out, Questions("Y", Summary("EMPTY.PRO", "RUN.BATCH", true, ""), "Y") +
                           "Processing: EMPTY.PRO\nScript line Nr: 1\n"
                           "ZENPLAY.EXE NOT copied! ZENPLAY.EXE not in current directory.\n");
    // A hidden show goes into a folder whose name starts with the byte 0x7F, and the batch file
    // changes into that same name. The escape ends before the S, which is not a hex digit.
    const std::string dir = "\x7FSHOW";
    // DOS keeps three characters of the extension.
    EXPECT_EQ(Dst("RUN.BAT"), "echo OFF\r\ncd \x7FSHOW\r\nzenplay EMPTY\r\ncd ..\r\necho ON\r\n");
    // Without any records the text area still holds its fixed opening, and the library is just its
    // two-entry table, 0 and 8.
    EXPECT_EQ(ReadFile(show_.dst + "/" + dir + "/EMPTY.PR2"), CompiledScript({}, ".CLEAR "));
    EXPECT_EQ(Dst(dir + "/ZENTROPE.SLB"), Library({0, 8}, {}));
    // Only the folder carries the hidden attribute. The library inside it and the batch file in
    // the root must stay visible, the latter because the user has to find it to start the show.
    EXPECT_NE(DosAttributes("D:" + dir) & dos::kAttrHidden, 0);
    EXPECT_EQ(DosAttributes("D:" + dir + "\\ZENTROPE.SLB") & dos::kAttrHidden, 0);
    EXPECT_EQ(DosAttributes("D:RUN.BAT") & dos::kAttrHidden, 0);
}

// A SHOW folder from an earlier master is not reused or overwritten. The batch file is written
// before the folder is created, so it is already there when the run aborts, and no "Processing:"
// line has been printed.
TEST_F(DiskwrightTest, ExistingShowDirectoryAbortsBeforeAnyWalk) {
    PutScript("DEMO.PRO", "end\n");
    fs::create_directories(show_.dst + "/SHOW");
    const Outcome run = RunDiskwright(show_, "demo\nd\ngo\nn\ny");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, Questions("n", Summary("DEMO.PRO", "GO.BAT", false, ""), "y") +
                           "Error in creating directory - ABORT\nError - Master Aborted.\n");
    Tree got = Snapshot(show_.dst);
    EXPECT_EQ(got.size(), 2u);  // the old SHOW and the new batch file
    EXPECT_EQ(got["GO.BAT"], "echo OFF\r\ncd SHOW\r\nzenplay DEMO\r\ncd ..\r\necho ON\r\n");
}

// C: is the drive the sources are on. The show folder with its compiled script and library is
// still made there, but the player, the opening screen and the script's program are neither copied
// nor mentioned, although all three are present.
TEST_F(DiskwrightTest, OntoTheCurrentDriveNothingIsCopied) {
    Put("PIC.GX2", "pp");
    Put("ZENPLAY.EXE", "MZ");
    Put("P.EXE", "MZp");
    Put("LOGO.GX2", "L");
    PutScript("DEMO.PRO", "1 'pic.gx2'\n13 'p.exe'\nend\n");
    const Outcome run = RunDiskwright(show_, "demo\nc:\ngo\nnLOGO\ny");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Questions("n", Summary("DEMO.PRO", "GO.BAT", false, "LOGO.GX2"), "y") +
                           "Processing: DEMO.PRO\n" + Lines("Script line Nr: ", 3) +
                           "Lib: PIC.GX2\n");
    const std::vector<std::string> show = mastering::testing::ListFolder(show_.src + "/SHOW");
    EXPECT_EQ(show, (std::vector<std::string>{"DEMO.PR2", "ZENTROPE.SLB"}));
    EXPECT_EQ(Text(ReadFile(show_.src + "/SHOW/ZENTROPE.SLB")), Library({0, 12, 14}, {"pp"}));
}

// Further disks wait until the first is finished. On a hard disk each one gets a folder named
// after its script instead of SHOW, and no key is asked for in between, so the input ends at the
// y. DISK2.PRO is processed twice: once as a chain on the first disk and once for its own.
TEST_F(DiskwrightTest, DiskChangesOnAHardDiskGetDirectoriesOfTheirOwn) {
    Put("ZENPLAY.EXE", "MZ");
    Put("A.GX2", "aaaa");
    Put("B.GX2", "bb");
    Put("X.EXE", "MZx");
    PutScript("MAIN.PRO",
              "62 'disk2.pro'\n"  // a further disk
              "16 'disk2.pro'\n"  // and chained here too: compiled on both
              "62 'main.pro'\n"   // the main script: ignored
              "1 'a.gx2'\n"
              "end\n");
    PutScript("DISK2.PRO", "1 'b.gx2'\n13 'x.exe'\n62 'disk3.pro'\nend\n");
    PutScript("DISK3.PRO", "1 'a.gx2'\nend\n");
    const Outcome run = RunDiskwright(show_, "main\nd:\ngo\nn\ny");
    EXPECT_EQ(run.status, 1);
    // The player is copied once, for the first disk. DISK2 and DISK3 each get a library walk of
    // their own, which is why B.GX2 and A.GX2 are listed a second time.
    EXPECT_EQ(run.out, Questions("n", Summary("MAIN.PRO", "GO.BAT", false, ""), "y") +
                           "Processing: MAIN.PRO\n" + Lines("Script line Nr: ", 5) +
                           "Processing: DISK2.PRO\n" + Lines("Script line Nr: ", 4) +
                           "Lib: A.GX2\nLib: B.GX2\nZENPLAY.EXE copied.\n"
                           "Processing: DISK2.PRO\n" +
                           Lines("Script line Nr: ", 4) + "Lib: B.GX2\n" +
                           "Processing: DISK3.PRO\n" + Lines("Script line Nr: ", 2) +
                           "Lib: A.GX2\n");
    // File numbers start again at 1 on each disk, so B.GX2 is 1 here while the copy of this script
    // in SHOW calls it 2. The texts are equal: X.EXE sits at 7 and its 7 characters put DISK3.PR2
    // at 14.
    const std::vector<uint8_t> disk2 =
        CompiledScript({{1, 0, 0, 1}, {0, 7, 1, 13}, {0, 14, 2, 62}}, ".CLEAR X.EXE \rDISK3.PR2 ");
    // On the first disk B.GX2 is file 2: the walk there started with A.GX2.
    EXPECT_EQ(
        ReadFile(show_.dst + "/SHOW/DISK2.PR2"),
        CompiledScript({{2, 0, 0, 1}, {0, 7, 1, 13}, {0, 14, 2, 62}}, ".CLEAR X.EXE \rDISK3.PR2 "));
    EXPECT_EQ(ReadFile(show_.dst + "/DISK2/DISK2.PR2"), disk2);
    EXPECT_EQ(Dst("SHOW/ZENTROPE.SLB"), Library({0, 16, 20, 22}, {"aaaa", "bb"}));
    EXPECT_EQ(Dst("DISK2/ZENTROPE.SLB"), Library({0, 12, 14}, {"bb"}));
    EXPECT_EQ(Dst("DISK3/ZENTROPE.SLB"), Library({0, 12, 16}, {"aaaa"}));
    EXPECT_EQ(mastering::testing::ListFolder(show_.dst + "/DISK2"),
              (std::vector<std::string>{"DISK2.PR2", "X.EXE", "ZENTROPE.SLB"}));
    EXPECT_EQ(mastering::testing::ListFolder(show_.dst + "/DISK3"),
              (std::vector<std::string>{"DISK3.PR2", "ZENTROPE.SLB"}));
    // A single batch file for the whole set, in the root; the disks' folders have none.
    EXPECT_EQ(mastering::testing::ListFolder(show_.dst),
              (std::vector<std::string>{"DISK2", "DISK3", "GO.BAT", "SHOW"}));
}

// The first round's n sends the dialogue back to its start, and none of its answers carry over:
// the second show is not hidden and has no opening screen. ONE.PRO need not exist, as no script is
// opened before the answers are confirmed.
TEST_F(DiskwrightTest, AnsweringNoAsksEverythingAgain) {
    PutScript("TWO.PRO", "end\n");
    const Outcome run = RunDiskwright(show_, "one\nd\nfirst\nYlogo\nntwo\nd\nsecond\nn\ny");
    EXPECT_EQ(run.status, 1);
    // The two newlines that open the dialogue are printed once, not per round, so substr(2) takes
    // them off the second block.
    EXPECT_EQ(run.out,
              Questions("Y", Summary("ONE.PRO", "FIRST.BAT", true, "logo.GX2"), "n") +
                  Questions("n", Summary("TWO.PRO", "SECOND.BAT", false, ""), "y").substr(2) +
                  "Processing: TWO.PRO\nScript line Nr: 1\n"
                  "ZENPLAY.EXE NOT copied! ZENPLAY.EXE not in current directory.\n");
    // Nothing is written for a refused round, since the batch file comes after the confirmation.
    EXPECT_FALSE(fs::exists(show_.dst + "/FIRST.BAT"));
    EXPECT_TRUE(fs::exists(show_.dst + "/SECOND.BAT"));
}

// At "Hide files?" the x, the q and a newline are passed over before the n counts; at the
// confirmation z is passed over before y. The newline between n and z is the empty answer for the
// opening screen.
TEST_F(DiskwrightTest, KeysOtherThanTheAnswersAreIgnored) {
    PutScript("S.PRO", "end\n");
    const Outcome run = RunDiskwright(show_, "s\nd\ng\nxq\nn\nzy");
    EXPECT_EQ(run.status, 1);
    // Equal positions mean the first "Hide files? " is followed at once by the accepted n, so the
    // ignored keys were not echoed.
    EXPECT_EQ(run.out.find("Hide files? n\n"), run.out.find("Hide files? "));
    EXPECT_NE(run.out.find("Is above information correct? y\n"), std::string::npos);
}

// One way for the dialogue to end early: the input up to that point and how standard output must
// finish.
struct DialogueAbort {
    const char* name;
    std::string drives;  // beyond C: and D:
    std::string input;
    std::string tail;  // stdout after the last question shown
    int status;
};

class DialogueAbortTest : public DiskwrightTest,
                          public ::testing::WithParamInterface<DialogueAbort> {};

TEST_P(DialogueAbortTest, EndsWithItsMessageAndWritesNothing) {
    const DialogueAbort& c = GetParam();
    // An empty list keeps the show the fixture already made. Remake comes before the script is
    // put, so the script lands in the show that the run uses.
    if (!c.drives.empty()) {
        Remake(c.drives);
    }
    PutScript("DEMO.PRO", "end\n");
    const Tree before = Snapshot(show_.root + "/src");
    const Outcome run = RunDiskwright(show_, c.input);
    EXPECT_EQ(run.status, c.status);
    // Without this check a shorter output would make the unsigned subtraction below wrap round,
    // and substr would throw instead of showing what was printed.
    ASSERT_GE(run.out.size(), c.tail.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - c.tail.size()), c.tail) << run.out;
    // Not even the batch file may exist, as these aborts all come before the first write.
    EXPECT_TRUE(Snapshot(show_.dst).empty());
    EXPECT_EQ(Snapshot(show_.src), before);
}

const std::string kLong80(80, 'x');

// The length cases count the added extension: 76 letters plus .BAT make 80, one over 79. In
// StartLineOver79 the name itself passes, 72 plus .GX2 being 76, but "zenplay DEMO -c" in front
// brings the line to 91, so the abort comes only after the confirmation. A destination counts by
// its first letter, hence drive Q after megabytes of q, and an empty one is reported as a blank.
INSTANTIATE_TEST_SUITE_P(
    Answers, DialogueAbortTest,
    ::testing::Values(
        DialogueAbort{"DriveNotMapped", "", "demo\nq:\ngo\nn",
                      "Hide files? n\nInvalid drive: Q does not exist - Abort\n", 255},
        DialogueAbort{"EmptyDestination", "", "demo\n\ngo\nn",
                      "Hide files? n\nInvalid drive:   does not exist - Abort\n", 255},
        DialogueAbort{"BWithOneFloppy", "A=@/a", "demo\nb\ngo\nn",
                      "Invalid drive: B does not exist - Abort\n", 255},
        DialogueAbort{"EndOfInputAtAQuestion", "", "demo\nd\ngo\n",
                      "Hide files? \nEnd of input - Abort\n", 255},
        DialogueAbort{"EndOfInputAtTheConfirmation", "", "demo\nd\ngo\nn\n",
                      "Is above information correct? \nEnd of input - Abort\n", 255},
        DialogueAbort{"EndOfInputAtTheBlankDisk", "A=@/a", "demo\na\ngo\nn\ny\n\n",
                      "Press ENTER when ready.\n\nEnd of input - Abort\n", 255},
        DialogueAbort{"ScriptNameWithDirectory", "", "sub\\demo\nd\ngo\nn",
                      "Invalid filename - Abort.\n", 255},
        DialogueAbort{"ScriptNameOver13", "", "verylongname.pro\nd\ngo\nn",
                      "Invalid filename - Abort.\n", 255},
        // Read in large pieces and dropped past the buffer: no memory or
        // time grows with the line.
        DialogueAbort{"ScriptNameOfMegabytes", "", std::string(20 << 20, 'x') + "\nd\ngo\nn",
                      "Invalid filename - Abort.\n", 255},
        DialogueAbort{"DestinationOfMegabytes", "",
                      "demo\n" + std::string(20 << 20, 'q') + "\ngo\nn",
                      "Hide files? n\nInvalid drive: Q does not exist - Abort\n", 255},
        DialogueAbort{"BatchNameOutside", "", "demo\nd\n..\\go\nn", "Invalid filename - Abort.\n",
                      255},
        DialogueAbort{"BatchNameOver79", "", "demo\nd\n" + std::string(76, 'g') + "\nn",
                      "Invalid filename - Abort.\n", 255},
        DialogueAbort{"ScreenNameOver89", "", "demo\nd\ngo\nn" + std::string(90, 's') + "\n",
                      "(ENTER for none): Invalid filename - Abort.\n", 255},
        DialogueAbort{"BatchNameIsADevice", "", "demo\nd\nnul\nn\ny",
                      "correct? y\nInvalid filename - Abort.\n", 255},
        DialogueAbort{"BatchNameWithDrive", "", "demo\nd\nc:go\nn",
                      "Hide files? n\nInvalid filename - Abort.\n", 255},
        DialogueAbort{"ScreenNameWithSlash", "", "demo\nd\ngo\nn../logo\n",
                      "(ENTER for none): Invalid filename - Abort.\n", 255},
        DialogueAbort{"StartLineOver79", "", "demo\nd\ngo\nn" + std::string(72, 's') + "\ny",
                      "correct? y\nInvalid filename - Abort.\n", 255}),
    [](const ::testing::TestParamInfo<DialogueAbort>& info) {
        // The name becomes part of the test's name, so it has to be unique within the suite and
        // made of letters, digits or underscores.
        return std::string(info.param.name);
    });

// At the blank disk prompt only a carriage return counts as ENTER. After the y come a newline, a
// blank and an x, all ignored, and then the \r that lets the run go on. The newline that ends a
// typed answer elsewhere is not enough here.
TEST_F(DiskwrightTest, FloppyDestinationWaitsForEnterOnly) {
    Remake("A=@/floppy");
    PutScript("DEMO.PRO", "end\n");
    const Outcome run = RunDiskwright(show_, "demo\na:\ngo\nn\ny\n x\r");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.out.find("correct? y\n\nInsert a blank disk into drive A. Press ENTER when ready.\n"
                     "Processing: DEMO.PRO\n"),
        std::string::npos)
        << run.out;
    // The @ in the drive list stands for the scratch show's root, so A: is the folder checked
    // here.
    EXPECT_TRUE(fs::exists(show_.root + "/floppy/GO.BAT"));
    EXPECT_TRUE(fs::exists(show_.root + "/floppy/SHOW/DEMO.PR2"));
}

// Two limits one byte apart. With 102399 the program stops before its banner and first question,
// so standard output is empty. With 102400 it starts and takes all the answers, and only then
// fails to get its working storage.
TEST_F(DiskwrightTest, TooLittleMemoryIsRefusedOnTheScreen) {
    PutScript("DEMO.PRO", "end\n");
    const Outcome run = RunDiskwright(show_, "demo\nd\ngo\nn\ny", {{"DOS_MEMORY", "102399"}});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Insufficient memory to run program.\r\n");
    // Enough to start but not for the working storage: the memory abort.
    const Outcome low = RunDiskwright(show_, "demo\nd\ngo\nn\ny", {{"DOS_MEMORY", "102400"}});
    EXPECT_EQ(low.status, 255);
    const std::string tail = "correct? y\nInsufficient memory - Abort\nError - Master Aborted.\n";
    ASSERT_GE(low.out.size(), tail.size());
    EXPECT_EQ(low.out.substr(low.out.size() - tail.size()), tail);
}

// A script that must stop the mastering, with the end of the output it causes. The last "Script
// line Nr" in the tail tells which line was being read when the run gave up.
struct ScriptAbort {
    const char* name;
    std::string description;
    std::string tail;
    const char* unwritten;  // the compiled script that must not exist
};

class ScriptAbortTest : public DiskwrightTest, public ::testing::WithParamInterface<ScriptAbort> {};

TEST_P(ScriptAbortTest, AbortsThroughTheFileReporterAndStaysInside) {
    Put("PIC.GX2", "p");
    Put("ZENPLAY.EXE", "MZ");
    PutScript("DEMO.PRO", GetParam().description);
    // Covers the whole scratch root rather than just the sources, so a file that escaped to a
    // place beside src or dst would show too.
    const Tree outside = Snapshot(show_.root);
    const Outcome run = RunDiskwright(show_, "demo\nd\ngo\nn\ny");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out.substr(run.out.size() - GetParam().tail.size()), GetParam().tail) << run.out;
    // Only the destination gained anything, and no compiled script.
    Tree after = Snapshot(show_.root);
    // Drops the destination and all below it from the later tree. erase returns the next element,
    // so the iterator is moved on only in the other branch; advancing an erased one would be
    // undefined.
    for (auto it = after.begin(); it != after.end();) {
        if (it->first.rfind("dst", 0) == 0) {
            it = after.erase(it);
        } else {
            ++it;
        }
    }
    Tree before = outside;
    // The destination was still empty when this tree was taken, so removing the folder's own entry
    // is enough. A test that put files there first would have to drop those as well.
    before.erase("dst");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(show_.dst + "/SHOW/" + GetParam().unwritten));
}

// Two lines from two levels: the reporter for a file that could not be processed, then the closing
// message of the aborted master.
const char kFileAbort[] = "Error in processing file - Abort\nError - Master Aborted.\n";

// Names with a parent folder, a drive or a slash abort in each kind of record that takes one:
// file, chain, program, disk change and pattern. The other cases are a code of 74, a text of 24
// letters, a script that runs out without end, and a chained script that is missing. That last one
// is announced before it fails, so the script that must not be written is GONE.PR2, not DEMO.PR2.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptAbortTest,
    ::testing::Values(ScriptAbort{"ParentDirectoryFile",
                                  "1 'pic.gx2'\n1 '..\\\\src\\\\pic.gx2'\nend\n",
                                  std::string("Script line Nr: 2\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"ChainOutside", "16 '..\\\\evil.pro'\nend\n",
                                  std::string("Script line Nr: 1\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"ProgramWithDrive", "13 'c:x.exe'\nend\n",
                                  std::string("Script line Nr: 1\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"FileWithSlash", "1 'sub/pic.gx2'\nend\n",
                                  std::string("Script line Nr: 1\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"DiskChangeWithDrive", "62 'c:x.pro'\nend\n",
                                  std::string("Script line Nr: 1\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"PatternOutside", "47 '../*.*'\nend\n",
                                  std::string("Script line Nr: 1\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"CodeAbove73", "1 'pic.gx2'\n74 'x'\nend\n",
                                  std::string("Script line Nr: 2\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"TextWithoutNul", "11 'abcdefghijklmnopqrstuvwx'\nend\n",
                                  std::string("Script line Nr: 1\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"NoEndRecord", "1 'pic.gx2'\n",
                                  std::string("Script line Nr: 1\n") + kFileAbort, "DEMO.PR2"},
                      ScriptAbort{"MissingChainedScript", "16 'gone.pro'\nend\n",
                                  std::string("Processing: GONE.PRO\n") + kFileAbort, "GONE.PR2"}),
    [](const ::testing::TestParamInfo<ScriptAbort>& info) { return std::string(info.param.name); });

// A destination that fills up: a small tmpfs mounted on drive E: (needs
// root; skipped otherwise). Each case makes a different step write short.
struct FullDisk {
    const char* name;
    std::size_t member;               // A.GX2, the one library member
    std::size_t player;               // ZENPLAY.EXE
    std::size_t program;              // SETUP.EXE, a program of the script
    std::string progress;             // what is printed before the abort
    const char* cut;                  // the file written short
    // These and the files found on the disk must together make up the five files of a whole show,
    // so a new case has to list each file that comes after the cut.
    std::vector<std::string> absent;  // files never started
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages,
// not a dump of the struct's bytes.
void PrintTo(const FullDisk& c, std::ostream* os) {
    *os << c.name;
}

class FullDiskTest : public DiskwrightTest, public ::testing::WithParamInterface<FullDisk> {
   protected:
    // The mount point lies inside the scratch show, so it is unmounted before the base class's
    // TearDown. This also runs after a skipped test, when no disk was mounted.
    void TearDown() override {
        small_disk_.Unmount();
        DiskwrightTest::TearDown();
    }
    test_support::SmallDisk small_disk_;
};

// Different bytes per file and per position, so a copy from the wrong place shows.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    // The factor 131 makes neighbours differ, and i / 251 keeps the sequence from repeating every
    // 256 bytes. With seed 1 it starts 17, 148, 23, and byte 256 is 18 where byte 0 was 17. A
    // block copied from the wrong offset or the wrong file therefore does not match.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>((i * 131 + i / 251 + seed * 17) & 0xFF);
    return out;
}

TEST_P(FullDiskTest, StopsAtTheShortWriteWithTheDiskSpaceAbort) {
    const FullDisk& c = GetParam();
    Remake("E=@/full");
    const std::string full = show_.root + "/full";
    std::string why;
    // Mounting needs rights that an ordinary user lacks, so the case is skipped with the reason
    // instead of failing.
    if (!small_disk_.Mount(full, "256k", why))
        GTEST_SKIP() << "cannot mount a small tmpfs: " << why;

    const std::string member = Pattern(c.member, 1);
    const std::string player = Pattern(c.player, 2);
    const std::string program = Pattern(c.program, 3);
    Put("A.GX2", member);
    Put("ZENPLAY.EXE", player);
    Put("SETUP.EXE", program);
    PutScript("DEMO.PRO", "1 'a.gx2'\n13 'setup.exe'\nend\n");
    const Tree sources = Snapshot(show_.src);

    const Outcome run = RunDiskwright(show_, "demo\ne\ngo\nn\ny");

    EXPECT_EQ(run.status, 255);
    // The three script lines are complete in each case, as the script is walked before the library
    // and the copies are made. "Lib:" is printed before a member is written, so it appears even
    // for the one that is cut; "copied." comes only after a whole copy.
    EXPECT_EQ(run.out,
              Questions("n", Summary("DEMO.PRO", "GO.BAT", false, ""), "y") +
                  "Processing: DEMO.PRO\n" + Lines("Script line Nr: ", 3) + c.progress +
                  "Insufficient disk space to write file - Abort\nError - Master Aborted.\n");
    // What a disk with enough room would hold. The loop below measures each file found against
    // this.
    const std::map<std::string, std::string> whole = {
        {"GO.BAT", "echo OFF\r\ncd SHOW\r\nzenplay DEMO\r\ncd ..\r\necho ON\r\n"},
        {"SHOW/DEMO.PR2",
         Text(CompiledScript({{1, 0, 0, 1}, {0, 7, 1, 13}}, ".CLEAR SETUP.EXE \r"))},
        {"SHOW/ZENTROPE.SLB", Library({0, 12, static_cast<uint32_t>(12 + c.member)}, {member})},
        {"SHOW/ZENPLAY.EXE", player},
        {"SHOW/SETUP.EXE", program},
    };
    // Everything before the cut is whole, the cut file holds a true prefix of
    // its bytes, and nothing after it was begun.
    Tree got = Snapshot(full);
    // A directory that a file system may bring with it, not something the run wrote. Erasing a
    // name that is absent does nothing.
    got.erase("lost+found");
    for (const std::string& name : c.absent) {
        EXPECT_EQ(got.count(name), 0u) << name << " was written after the abort";
        // Taken out after being reported, so the same file does not also upset the loop and the
        // count below.
        got.erase(name);
    }
    // A folder entry, for which the table of expected files has no counterpart.
    got.erase("SHOW");
    for (const auto& [name, bytes] : got) {
        auto expected = whole.find(name);
        // Must stop the test here: the iterator is dereferenced next, which end() does not allow.
        ASSERT_NE(expected, whole.end()) << "unexpected " << name;
        if (name == c.cut) {
            EXPECT_LT(bytes.size(), expected->second.size()) << name;
            // An empty file would mean the disk was full before this step began, and the case
            // would no longer test a write that stops midway.
            EXPECT_GT(bytes.size(), 0u) << name;
            EXPECT_EQ(bytes, expected->second.substr(0, bytes.size())) << name;
        } else {
            EXPECT_EQ(bytes, expected->second) << name;
        }
    }
    // Catches files that are missing without being listed as absent. For LibraryMember, three
    // files found and two absent make the five.
    EXPECT_EQ(got.size() + c.absent.size(), whole.size());
    EXPECT_EQ(Snapshot(show_.src), sources);
}

// Sizes are chosen against the 256k disk, 262144 bytes. A member of 300000 overflows it alone;
// 100000 fits but the 200000 of the player after it do not; two files of 60000 fit and the 200000
// of the program do not. Changing the mount size or one of these numbers can move the cut to
// another step.
INSTANTIATE_TEST_SUITE_P(
    Steps, FullDiskTest,
    ::testing::Values(
        FullDisk{"LibraryMember",
                 300000,
                 10,
                 10,
                 "Lib: A.GX2\n",
                 "SHOW/ZENTROPE.SLB",
                 {"SHOW/ZENPLAY.EXE", "SHOW/SETUP.EXE"}},
        FullDisk{
            "Player", 100000, 200000, 10, "Lib: A.GX2\n", "SHOW/ZENPLAY.EXE", {"SHOW/SETUP.EXE"}},
        FullDisk{"Program",
                 60000,
                 60000,
                 200000,
                 "Lib: A.GX2\nZENPLAY.EXE copied.\n",
                 "SHOW/SETUP.EXE",
                 {}}),
    [](const ::testing::TestParamInfo<FullDisk>& info) { return std::string(info.param.name); });

// A copy whose target cannot be created: with one file handle the source
// takes it, so the create fails. Each kind of copy has its own abort.
struct NoHandle {
    const char* name;
    // Doubles as the list of files that must not reach the show folder, so each case names just
    // the file whose copy is to fail.
    std::vector<std::string> sources;  // besides DEMO.PRO
    std::string script;
    std::string screen_answer;
    std::string tail;
    std::vector<Compiled> compiled;  // DEMO.PR2, written before the copies
    std::string text_area;
};

class NoHandleTest : public DiskwrightTest, public ::testing::WithParamInterface<NoHandle> {};

TEST_P(NoHandleTest, TheFailedCopyEndsTheRunWithItsReporter) {
    const NoHandle& c = GetParam();
    for (const std::string& name : c.sources) Put(name, "bytes of " + name);
    PutScript("DEMO.PRO", c.script);
    const Tree before = Snapshot(show_.src);
    const Outcome run =
        RunDiskwright(show_, "demo\nd\ngo\nn" + c.screen_answer + "\ny", {{"DOS_FILES", "1"}});
    EXPECT_EQ(run.status, 255);
    ASSERT_GE(run.out.size(), c.tail.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - c.tail.size()), c.tail) << run.out;
    // What came before the failed copy is whole; the copy itself never began.
    EXPECT_EQ(Dst("SHOW/ZENTROPE.SLB"), Library({0, 8}, {}));
    // The compiled script and the empty library are complete, which shows that the run got as far
    // as the copies and that the handle was given back after each earlier file.
    EXPECT_EQ(ReadFile(show_.dst + "/SHOW/DEMO.PR2"), CompiledScript(c.compiled, c.text_area));
    for (const std::string& name : c.sources)
        EXPECT_FALSE(fs::exists(show_.dst + "/SHOW/" + name)) << name;
    EXPECT_EQ(Snapshot(show_.src), before);
}

// The messages name the kind of copy, not the real cause: the player is reported as not found
// although it is in the source folder, and the program as lack of disk space. Player comes first,
// then opening screen, then programs, so the later two cases leave ZENPLAY.EXE out; its absence is
// only reported and the run reaches the copy that is meant to fail.
INSTANTIATE_TEST_SUITE_P(
    Copies, NoHandleTest,
    ::testing::Values(
        NoHandle{"Player",
                 {"ZENPLAY.EXE"},
                 "end\n",
                 "",
                 "Script line Nr: 1\nFile: ZENPLAY.EXE not found in current directory\nError - "
                 "Master Aborted.\n",
                 {},
                 ".CLEAR "},
        NoHandle{"OpeningScreen",
                 {"LOGO.GX2"},
                 "end\n",
                 "logo",
                 "ZENPLAY.EXE NOT copied! ZENPLAY.EXE not in current directory.\n"
                 "Error in processing file - Abort\nError - Master Aborted.\n",
                 {},
                 ".CLEAR "},
        NoHandle{"Program",
                 {"P.EXE"},
                 "13 'p.exe'\nend\n",
                 "",
                 "ZENPLAY.EXE NOT copied! ZENPLAY.EXE not in current directory.\n"
                 "Insufficient disk space to write file - Abort\nError - Master Aborted.\n",
                 {{0, 7, 0, 13}},
                 ".CLEAR P.EXE \r"}),
    [](const ::testing::TestParamInfo<NoHandle>& info) { return std::string(info.param.name); });

// A destination already full when the start batch file is written: the run
// stops there instead of mastering a show whose batch file is cut.
TEST_F(DiskwrightTest, FullDestinationStopsAtTheStartBatchFile) {
    Remake("E=@/full");
    const std::string full = show_.root + "/full";
    test_support::SmallDisk small_disk;
    std::string why;
    if (!small_disk.Mount(full, "64k", why)) GTEST_SKIP() << "cannot mount a small tmpfs: " << why;
    {
        const int fd = open((full + "/FILLER").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // A short write still counts as progress, so the loop goes on until write returns 0 or an
        // error and no room is left for the batch file's bytes.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    PutScript("DEMO.PRO", "end\n");
    Put("ZENPLAY.EXE", "MZ");
    const Outcome run = RunDiskwright(show_, "demo\ne\ngo\nn\ny");
    EXPECT_EQ(run.status, 255);
    // The closing "Error - Master Aborted." is missing on purpose: this abort comes before the
    // mastering itself, so there is no "Processing:" line either.
    EXPECT_EQ(run.out, Questions("n", Summary("DEMO.PRO", "GO.BAT", false, ""), "y") +
                           "Insufficient disk space to write file - Abort\n");
    EXPECT_FALSE(fs::exists(full + "/SHOW"));
    const std::string batch = "echo OFF\r\ncd SHOW\r\nzenplay DEMO\r\ncd ..\r\necho ON\r\n";
    const std::string got = Text(ReadFile(full + "/GO.BAT"));
    // Creating the file may succeed where writing to it does not, so an empty GO.BAT passes as
    // well; what is there must be the start of the right text.
    EXPECT_LT(got.size(), batch.size());
    EXPECT_EQ(got, batch.substr(0, got.size()));
}

// ---- floppy disk images -----------------------------------------------------

// What mtools reads back from an image, as a tree like Snapshot's (its
// copy of the image's files, so none of our own code reads the image).
Tree ImageTree(const std::string& image, const std::string& into) {
    // The folder should be new for each call, since the snapshot at the end takes in whatever is
    // already there. That is why the disk change test reads its two images into one and two.
    fs::create_directories(into);
    // The -s option copies folders with their contents, -n keeps mcopy from asking before it
    // overwrites, and -Q stops it at the first file that fails, so the status check below notices
    // an incomplete read.
    const std::string command = "MTOOLS_SKIP_CHECK=1 mcopy -i " + test_support::Quote(image) +
                                " -s -n -Q '::/*' " + test_support::Quote(into + "/") +
                                " 2>/dev/null";
    int status = -1;
    test_support::Shell(command, &status);
    EXPECT_EQ(status, 0) << command;
    return Snapshot(into);
}

std::string ImageListing(const std::string& image) {
    // With -/ mattrib goes through the subfolders too. Each entry is a line with its attribute
    // letters in fixed columns before the path, so the tests search for exact runs of blanks.
    return test_support::ShellRaw("MTOOLS_SKIP_CHECK=1 mattrib -i " + test_support::Quote(image) +
                                  " -/ ::");
}

class FloppyImageTest : public DiskwrightTest {
   protected:
    void SetUp() override {
        if (!test_support::Have("mformat")) GTEST_SKIP() << "no mtools";
        // Has to come before UseImage, which needs both show_.root and the DOS_DRIVES value of the
        // prepared show.
        DiskwrightTest::SetUp();
        UseImage("show.img", "");
    }
    // A: stands for the image in diskwright's runs only, not in this process.
    void UseImage(const std::string& name, const std::string& format) {
        image_ = show_.root + "/" + name;
        // Adds A: to the drives already mapped, so C: and D: keep working in the run. The format,
        // such as ":360", is appended to the image path. Each call replaces the whole map, so the
        // last image chosen is the one used.
        env_ = {{"DOS_DRIVES", std::string(std::getenv("DOS_DRIVES")) + ";A=" + image_ + format}};
    }
    Outcome Run(const std::string& input) { return RunDiskwright(show_, input, env_); }
    std::string image_;
    std::map<std::string, std::string> env_;
};

// The same show mastered into a folder and onto an image: mtools finds the
// same files with the same bytes on the image, the show folder hidden.
TEST_F(FloppyImageTest, HoldsWhatAFolderMasterHolds) {
    // Sizes from one byte to 70000, so the image is tried with a file far smaller than a cluster
    // as well as one that takes a long chain of them. The seeds differ, so mixed-up clusters would
    // show.
    Put("ZENPLAY.EXE", Pattern(5000, 4));
    Put("A.GX2", Pattern(70000, 5));
    Put("B.GX2", Pattern(1, 6));
    Put("X.EXE", Pattern(3000, 7));
    PutScript("MAIN.PRO", "1 'a.gx2'\n1 'b.gx2'\n13 'x.exe'\nend\n");
    const Outcome to_folder = RunDiskwright(show_, "main\nd:\ngo\ny\ny");
    ASSERT_EQ(to_folder.status, 1) << to_folder.out;
    // The same answers as for the folder, plus the \r that the blank disk prompt waits for, since
    // the image stands for a floppy drive.
    const Outcome to_image = Run("main\na:\ngo\ny\ny\r");
    ASSERT_EQ(to_image.status, 1) << to_image.out;
    EXPECT_NE(to_image.out.find("Insert a blank disk into drive A. Press ENTER when ready.\n"
                                "Drive A: is the disk image " +
                                image_ + ".\nProcessing: MAIN.PRO\n"),
              std::string::npos)
        << to_image.out;

    // Compares names, folders and bytes in one go. Attributes are not part of a snapshot, so they
    // are checked separately through the listing.
    EXPECT_EQ(ImageTree(image_, show_.root + "/back"), Snapshot(show_.dst));
    const std::string listing = ImageListing(image_);
    EXPECT_NE(listing.find("H      ::/\x7FSHOW\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  A          ::/\x7FSHOW/ZENTROPE.SLB\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("  A          ::/GO.BAT\n"), std::string::npos) << listing;
    // fsck.fat finds nothing wrong but the name DOS allows and it does not:
    // 0x7F, the hidden show folder's mark.
    if (test_support::Have("fsck.fat")) {
        const std::string check =
            test_support::Shell("fsck.fat -n " + test_support::Quote(image_) + " 2>&1");
        std::istringstream lines(check);
        for (std::string line; std::getline(lines, line);) {
            // Lines that may appear in a good report. Anything else fails the test, with the whole
            // report printed, so a different wording in fsck.fat's output would have to be added
            // here.
            const bool known =
                line.empty() || line.rfind("fsck.fat ", 0) == 0 || line == "/\x7FSHOW" ||
                line == "  Bad short file name (\x7FSHOW)." || line == "  Auto-renaming it." ||
                line == "  Renamed to FSCK0000.000" || line == "Leaving filesystem unchanged." ||
                line.find(" files, ") != std::string::npos;
            EXPECT_TRUE(known) << line << "\n" << check;
        }
    }
}

// A disk change finishes the first image and starts the next beside it.
TEST_F(FloppyImageTest, AFurtherDiskIsTheNextImage) {
    Put("ZENPLAY.EXE", "MZ");
    Put("A.GX2", Pattern(100, 8));
    Put("B.GX2", Pattern(200, 9));
    PutScript("MAIN.PRO", "1 'a.gx2'\n62 'disk2.pro'\nend\n");
    PutScript("DISK2.PRO", "1 'b.gx2'\nend\n");
    // One \r for the blank disk and one for the disk change.
    const Outcome run = Run("main\na:\ngo\nn\ny\r\r");
    ASSERT_EQ(run.status, 1) << run.out;
    // The second image's name comes from the first: show.img is followed by show-2.img in the same
    // folder.
    const std::string second = show_.root + "/show-2.img";
    EXPECT_NE(run.out.find("Lib: A.GX2\nZENPLAY.EXE copied.\nDisk image " + image_ +
                           " is complete; the next disk goes to " + second +
                           ".\nInsert disk into drive A for DskChg effect. Press ENTER when "
                           "ready.\nProcessing: DISK2.PRO\n"),
              std::string::npos)
        << run.out;
    const Tree first = ImageTree(image_, show_.root + "/one");
    EXPECT_EQ(first.count("SHOW/MAIN.PR2"), 1u);
    EXPECT_EQ(first.count("GO.BAT"), 1u);
    const Tree next = ImageTree(second, show_.root + "/two");
    // Only the first disk can start the show. Unlike on a hard disk, the further disk's folder is
    // again called SHOW, as it has an image to itself.
    EXPECT_EQ(next.count("GO.BAT"), 0u);
    EXPECT_EQ(next.at("SHOW/ZENTROPE.SLB"), Library({0, 12, 212}, {Pattern(200, 9)}));
    EXPECT_EQ(next.count("SHOW/DISK2.PR2"), 1u);
}

// A show larger than the floppy stops as a full floppy stops it.
TEST_F(FloppyImageTest, AFullImageIsAFullDisk) {
    UseImage("small.img", ":360");
    Put("ZENPLAY.EXE", "MZ");
    // More than the 354 * 1024 = 362496 bytes the image has for files, so the library can't fit
    // even before anything else is stored.
    Put("A.GX2", Pattern(400000, 10));
    PutScript("DEMO.PRO", "1 'a.gx2'\nend\n");
    const Outcome run = Run("demo\na:\ngo\nn\ny\r");
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.out.find("Lib: A.GX2\nInsufficient disk space to write file - Abort\n"
                           "Error - Master Aborted.\n"),
              std::string::npos)
        << run.out;
    // The image holds what fitted: 354 clusters of 1 KB, less the batch
    // file's, the folder's and the compiled script's.
    const Tree back = ImageTree(image_, show_.root + "/back");
    // 359424 of the library's 400012 bytes, the table's 12 included: the file is filled up to the
    // last free cluster rather than dropped.
    EXPECT_EQ(back.at("SHOW/ZENTROPE.SLB").size(), 351u * 1024);
}

TEST_F(FloppyImageTest, AFileThatIsNoImageIsLeftAsItWas) {
    // 1474560 bytes is exactly the size of a 1.44 MB floppy, so the file can't be turned down by
    // its length; its contents have to be looked at.
    const std::string junk = Pattern(1474560, 11);
    mastering::testing::WriteFile(image_, junk);
    PutScript("DEMO.PRO", "end\n");
    const Outcome run = Run("demo\na:\ngo\nn\ny\r");
    EXPECT_EQ(run.status, 255);
    // The reason goes to standard error, while standard output shows the same message as for a
    // drive that is not mapped.
    EXPECT_NE(run.err.find("show.img is not a FAT floppy image"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Invalid drive: A does not exist - Abort\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(Text(ReadFile(image_)), junk);
}

}  // namespace
