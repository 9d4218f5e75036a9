// diskwright in its own window under Xvfb: the questions come out on the
// window's screen as DOS writes them, the answers are typed there and
// echoed, the show is mastered onto the folder behind A:, and closing the
// window at a question ends the run as a break.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mastering/tests/support.h"
#include "tests/melodeck/window_session.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using melodeck_e2e::MelodeckInWindow;
namespace keycode = melodeck_e2e::keycode;

// Fixture that gives diskwright two folders under dir: src, which is both drive C: and the start
// folder, and floppy, which stands in for the disk in A:. A test first puts its files into src,
// then calls StartDiskwright, then answers the prompts.
class DiskwrightInWindow : public MelodeckInWindow {
   protected:
    void SetUp() override {
        MelodeckInWindow::SetUp();
        fs::create_directories(dir + "/src");
        fs::create_directories(dir + "/floppy");
    }
    // The ASSERT wrapper inside only returns from this helper, so a test must wrap its own call in
    // ASSERT_NO_FATAL_FAILURE too, or it would go on typing after a failed start.
    void StartDiskwright() {
        ASSERT_NO_FATAL_FAILURE(StartProgram("diskwright", "Diskwright", "", "us",
                                             {"DOS_DRIVES=A=" + dir + "/floppy;C=" + dir + "/src"},
                                             dir + "/src"));
    }
    // For questions that take a line of text; the ones answered by a single key use Type alone.
    void Answer(const std::string& text) {
        Type(text);
        Tap(keycode::kReturn);
    }
};

TEST_F(DiskwrightInWindow, QuestionsAnswersAndTheMasteredShow) {
    mastering::testing::WriteFile(dir + "/src/PIC.GX2", std::string("picture"));
    mastering::testing::WriteFile(dir + "/src/ZENPLAY.EXE", std::string("MZ player"));
    // The script names the picture in lower case though the file is PIC.GX2, just as "main" is
    // typed below for MAIN.PRO.
    mastering::testing::WriteFile(dir + "/src/MAIN.PRO",
                                  mastering::testing::Script("41 'Title,pic.gx2'\nend\n"));
    ASSERT_NO_FATAL_FAILURE(StartDiskwright());

    ASSERT_TRUE(ScreenHas("Zentrope Diskwright Version 3.6")) << ScreenText();
    ASSERT_TRUE(ScreenHas("Enter the script file to master: ")) << ScreenText();
    Answer("main");
    ASSERT_TRUE(ScreenHas("Enter the script file to master: main")) << "echoed: " << ScreenText();
    ASSERT_TRUE(ScreenHas("Enter the destination drive: ")) << ScreenText();
    Answer("a:");
    ASSERT_TRUE(ScreenHas("Enter the .BAT file that will start the show: ")) << ScreenText();
    Answer("go");
    ASSERT_TRUE(ScreenHas("Hide files? ")) << ScreenText();
    // No Return follows: the next question has to appear after the key alone.
    Type("n");
    ASSERT_TRUE(ScreenHas("(ENTER for none): ")) << ScreenText();
    Tap(keycode::kReturn);
    ASSERT_TRUE(ScreenHas("Is above information correct? ")) << ScreenText();
    Type("y");
    ASSERT_TRUE(ScreenHas("Insert a blank disk into drive A. Press ENTER when ready."))
        << ScreenText();
    Tap(keycode::kReturn);
    // Read before ExitStatus, so that a failure message shows the screen as it was after the last
    // key.
    const std::string shown = ScreenText();
    EXPECT_EQ(ExitStatus(), 1) << shown;  // a completed run

    // The typed answers come back in upper case: "go" names GO.BAT and "main" becomes the player's
    // argument. The batch file enters SHOW first because the player and the show are in there.
    EXPECT_EQ(test_support::ReadText(dir + "/floppy/GO.BAT"),
              "echo OFF\r\ncd SHOW\r\nzenplay MAIN\r\ncd ..\r\necho ON\r\n");
    // The whole list must match, so a stray file fails too: the script arrives as MAIN.PR2, and
    // PIC.GX2 is not there as a file of its own.
    EXPECT_EQ(mastering::testing::ListFolder(dir + "/floppy/SHOW"),
              (std::vector<std::string>{"MAIN.PR2", "ZENPLAY.EXE", "ZENTROPE.SLB"}));
}

TEST_F(DiskwrightInWindow, ClosingTheWindowAtAQuestionIsABreak) {
    ASSERT_NO_FATAL_FAILURE(StartDiskwright());
    ASSERT_TRUE(ScreenHas("Enter the script file to master: ")) << ScreenText();
    Close();
    // Differs from the 1 of a completed run, so a caller can tell the two endings apart.
    EXPECT_EQ(ExitStatus(), 255);
}

}  // namespace
