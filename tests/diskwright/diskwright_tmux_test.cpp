// diskwright in a real terminal (tmux): typed answers, single keys read
// without echo, the blank-disk prompt and two floppy disk changes, with the
// disk swapped behind drive A: between the prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mastering/tests/support.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using mastering::testing::CompiledScript;
using mastering::testing::ListFolder;
using mastering::testing::Script;
using test_support::AwaitLine;
using test_support::Quote;
using test_support::ReadText;
using test_support::Shell;
using test_support::WaitFor;

std::string Diskwright() {
    return test_support::BuiltProgram("diskwright");
}

std::string Bytes(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The line of the transcript that starts with prefix (empty when none).
std::string LineStarting(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

class DiskwrightInTmux : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!test_support::Have("tmux")) GTEST_SKIP() << "needs tmux";
        if (!fs::exists(Diskwright())) GTEST_SKIP() << "diskwright must be built";
        fs::create_directories(dir_ + "/src");
        fs::create_directories(dir_ + "/floppy");
    }
    void Put(const std::string& name, const std::string& bytes) {
        mastering::testing::WriteFile(dir_ + "/src/" + name, bytes);
    }
    // Starts diskwright in src/ with A: as the floppy; redirect is added to
    // its command line. The exit status and the terminal settings after it
    // land in files.
    void Start(const std::string& redirect = "") {
        const std::string drives = "A=" + dir_ + "/floppy;C=" + dir_ + "/src";
        const std::string command =
            "cd " + Quote(dir_ + "/src") + " && DOS_DRIVES=" + Quote(drives) + " " +
            Quote(Diskwright()) + " " + redirect + "; echo \"exit=$?\" > " + Quote(dir_ + "/exit") +
            "; stty -a > " + Quote(dir_ + "/stty") + "; exec sleep 600";
        ASSERT_TRUE(tmux_.Start(command));
    }
    // Everything the terminal has shown, scrolled-off lines included.
    std::string Transcript() { return tmux_.History(); }
    // The terminal drops the blanks at the end of a line.
    bool Shows(const std::string& text, std::size_t times = 1) {
        return WaitFor([&] { return Count(Transcript(), text) >= times; });
    }
    // True once the program reads single keys: typed earlier, a key would be
    // echoed and Enter turned into a line feed by the terminal.
    bool ReadsKeys() {
        const std::string path = tmux_.PaneTty();
        return WaitFor([&] {
            return Shell("stty -a -F " + Quote(path) + " 2>/dev/null").find("-icanon") !=
                   std::string::npos;
        });
    }
    std::string ExitLine() { return AwaitLine(dir_ + "/exit"); }
    // The user takes the disk out of drive A: and puts a blank one in.
    void SwapDisk(int n) {
        fs::rename(dir_ + "/floppy", dir_ + "/disk" + std::to_string(n));
        fs::create_directories(dir_ + "/floppy");
    }
    test_support::TempDir scratch_{"diskwright-tmux"};
    const std::string dir_ = scratch_.path();
    test_support::Tmux tmux_;
};

TEST_F(DiskwrightInTmux, TypedAnswersKeysAndTwoFloppyDiskChanges) {
    Put("PIC.GX2", "picture");
    Put("ZENPLAY.EXE", "MZ player");
    Put("MAIN.PRO", Bytes(Script("41 'Title,pic.gx2'\n62 'two.pro'\n62 'three.pro'\nend\n")));
    Put("TWO.PRO", Bytes(Script("1 'pic.gx2'\nend\n")));
    Put("THREE.PRO", Bytes(Script("end\n")));
    Start();

    ASSERT_TRUE(Shows("Enter the script file to master:")) << Transcript();
    EXPECT_NE(Transcript().find("Zentrope Diskwright Version 3.6"), std::string::npos);
    tmux_.Keys("main Enter");
    ASSERT_TRUE(Shows("Enter the destination drive:"));
    tmux_.Keys("a: Enter");
    ASSERT_TRUE(Shows("Enter the .BAT file that will start the show:"));
    tmux_.Keys("go Enter");
    ASSERT_TRUE(Shows("Hide files?"));
    ASSERT_TRUE(ReadsKeys());
    // Keys other than y and n are taken without echo and ignored.
    tmux_.Keys("x q N");
    ASSERT_TRUE(Shows("Enter custom opening screen file name (ENTER for none):"));
    EXPECT_EQ(LineStarting(Transcript(), "Hide files?"), "Hide files? N");
    tmux_.Keys("Enter");
    ASSERT_TRUE(Shows("Is above information correct?"));
    ASSERT_TRUE(ReadsKeys());
    tmux_.Keys("z y");
    ASSERT_TRUE(Shows("Insert a blank disk into drive A. Press ENTER when ready."));
    EXPECT_EQ(LineStarting(Transcript(), "Is above information"),
              "Is above information correct? y");
    // Only Enter goes on.
    ASSERT_TRUE(ReadsKeys());
    tmux_.Keys("q Space Enter");
    const std::string change =
        "Insert disk into drive A for DskChg effect. Press ENTER when ready.";
    ASSERT_TRUE(Shows(change)) << Transcript();
    SwapDisk(1);
    ASSERT_TRUE(ReadsKeys());
    tmux_.Keys("Enter");
    ASSERT_TRUE(Shows(change, 2)) << Transcript();
    SwapDisk(2);
    ASSERT_TRUE(ReadsKeys());
    tmux_.Keys("x Enter");
    EXPECT_EQ(ExitLine(), "exit=1");

    const std::string shown = Transcript();
    std::string expected_progress =
        "Press ENTER when ready.\nProcessing: MAIN.PRO\nScript line Nr: 1\nScript line Nr: 2\n"
        "Script line Nr: 3\nScript line Nr: 4\nLib: PIC.GX2\nZENPLAY.EXE copied.\n" +
        change + "\nProcessing: TWO.PRO\nScript line Nr: 1\nScript line Nr: 2\nLib: PIC.GX2\n" +
        change + "\nProcessing: THREE.PRO\nScript line Nr: 1\n";
    EXPECT_NE(shown.find(expected_progress), std::string::npos) << shown;

    // Disk 1: batch file, show directory with its script, library and player.
    EXPECT_EQ(ReadText(dir_ + "/disk1/GO.BAT"),
              "echo OFF\r\ncd SHOW\r\nzenplay MAIN\r\ncd ..\r\necho ON\r\n");
    EXPECT_EQ(ListFolder(dir_ + "/disk1"), (std::vector<std::string>{"GO.BAT", "SHOW"}));
    EXPECT_EQ(ListFolder(dir_ + "/disk1/SHOW"),
              (std::vector<std::string>{"MAIN.PR2", "ZENPLAY.EXE", "ZENTROPE.SLB"}));
    EXPECT_EQ(mastering::testing::ReadFile(dir_ + "/disk1/SHOW/MAIN.PR2"),
              CompiledScript({{1, 7, 0, 41}, {0, 21, 1, 62}, {0, 29, 2, 62}},
                             ".CLEAR TITLE,PIC.GX2 TWO.PR2 THREE.PR2 "));
    const std::string library(std::string("\0\0\0\0\x0C\0\0\0\x13\0\0\0", 12) + "picture");
    EXPECT_EQ(ReadText(dir_ + "/disk1/SHOW/ZENTROPE.SLB"), library);
    EXPECT_EQ(ReadText(dir_ + "/disk1/SHOW/ZENPLAY.EXE"), "MZ player");
    // Disk 2 and the disk still in the drive: the same directory name, their
    // own script and library, no batch file and no player.
    EXPECT_EQ(ListFolder(dir_ + "/disk2"), (std::vector<std::string>{"SHOW"}));
    EXPECT_EQ(ListFolder(dir_ + "/disk2/SHOW"),
              (std::vector<std::string>{"TWO.PR2", "ZENTROPE.SLB"}));
    EXPECT_EQ(mastering::testing::ReadFile(dir_ + "/disk2/SHOW/TWO.PR2"),
              CompiledScript({{1, 0, 0, 1}}, ".CLEAR "));
    EXPECT_EQ(ReadText(dir_ + "/disk2/SHOW/ZENTROPE.SLB"), library);
    EXPECT_EQ(ListFolder(dir_ + "/floppy/SHOW"),
              (std::vector<std::string>{"THREE.PR2", "ZENTROPE.SLB"}));
    EXPECT_EQ(ReadText(dir_ + "/floppy/SHOW/ZENTROPE.SLB"), std::string("\0\0\0\0\x08\0\0\0", 8));

    // The key reads left the terminal as they found it.
    const std::string stty = ReadText(dir_ + "/stty");
    EXPECT_NE(stty.find("icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icrnl"), std::string::npos) << stty;
}

TEST_F(DiskwrightInTmux, BannerGoesToTheTerminalNotStandardOutput) {
    Start("< /dev/null > " + Quote(dir_ + "/out"));
    EXPECT_EQ(ExitLine(), "exit=255");
    ASSERT_TRUE(Shows("Zentrope Diskwright Version 3.6")) << Transcript();
    const std::string out = ReadText(dir_ + "/out");
    EXPECT_EQ(out, "\n\nEnter the script file to master: \nEnd of input - Abort\n");
    EXPECT_EQ(Transcript().find("Enter the script file"), std::string::npos);
}

}  // namespace
