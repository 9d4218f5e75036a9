// Symbolic links and special files in the folders the DOS programs work in,
// through the built programs: Diskwright packing a show, writing its batch
// file, and MDSETUP looking for the tune editor. Links that stay inside a
// drive's folder work; links that leave it, FIFOs and devices are refused,
// at once, and nothing outside the folders is read into a show or written.
// (The tune editor's own cases are in melodeck_test.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

using namespace test_support;

class DosNames : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(WriteText(outside + "/SECRET.GX2", "secret-bytes"));
        ASSERT_TRUE(WriteText(outside + "/VICTIM.BAT", "keep me"));
    }
    // Diskwright mastering DEMO.PRO from C: (src) onto D: (dst), answers
    // piped in; its exit status and what it printed.
    int Master(const std::string& script_description, std::string& out) {
        EXPECT_TRUE(WriteText(scratch / "desc", script_description));
        int status = -1;
        Shell(Quote(BuiltProgram("mkpro")) + " " + Quote(scratch / "desc") + " " +
                  Quote(src + "/DEMO.PRO"),
              &status);
        EXPECT_EQ(status, 0);
        out = Shell("cd " + Quote(src) + " && printf 'demo\\nd:\\ngo\\nn\\ny' | DOS_DRIVES=" +
                        Quote("C=" + src + ";D=" + dst) + " setsid -w " +
                        Quote(BuiltProgram("diskwright")) + " 2>/dev/null",
                    &status);
        return status;
    }
    // Every file under the destination, read whole.
    std::string AllOfDestination() {
        return Shell("find " + Quote(dst) + " -type f -exec cat {} +");
    }
    void ExpectOutsideUntouched() {
        EXPECT_EQ(ReadText(outside + "/SECRET.GX2"), "secret-bytes");
        EXPECT_EQ(ReadText(outside + "/VICTIM.BAT"), "keep me");
        EXPECT_EQ(ListFolder(outside), (std::vector<std::string>{"SECRET.GX2", "VICTIM.BAT"}));
    }

    TempDir scratch{"dos-names"};
    const std::string src = scratch.Folder("src");
    const std::string dst = scratch.Folder("dst");
    const std::string outside = scratch.Folder("outside");
};

TEST_F(DosNames, DiskwrightPacksOnlyFilesOfTheShowFolder) {
    struct Case {
        const char* what;
        bool (*make)(const std::string& src);  // false: the fixture could not be made
        int status;
        bool packed;  // the member's bytes are in the show library
    };
    const Case cases[] = {
        {"plain file",
         [](const std::string& s) { return WriteText(s + "/PIC.GX2", "inside-bytes"); }, 1, true},
        {"link inside",
         [](const std::string& s) {
             return WriteText(s + "/REAL.GX2", "inside-bytes") &&
                    symlink("REAL.GX2", (s + "/PIC.GX2").c_str()) == 0;
         },
         1, true},
        {"link out",
         [](const std::string& s) {
             return symlink("../outside/SECRET.GX2", (s + "/PIC.GX2").c_str()) == 0;
         },
         255, false},
        {"FIFO", [](const std::string& s) { return mkfifo((s + "/PIC.GX2").c_str(), 0666) == 0; },
         255, false},
        {"link to a device",
         [](const std::string& s) { return symlink("/dev/zero", (s + "/PIC.GX2").c_str()) == 0; },
         255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(src);
        RemoveTree(dst);
        scratch.Folder("src");
        scratch.Folder("dst");
        ASSERT_TRUE(c.make(src));
        std::string out;
        EXPECT_EQ(Master("1 'PIC.GX2'\nend\n", out), c.status) << out;
        const std::string packed = AllOfDestination();
        EXPECT_EQ(packed.find("inside-bytes") != std::string::npos, c.packed) << out;
        EXPECT_EQ(packed.find("secret"), std::string::npos);
        if (c.status == 255) {
            EXPECT_NE(out.find("Error in processing file - Abort"), std::string::npos) << out;
        }
        ExpectOutsideUntouched();
    }
}

// A batch file name that is a link out of the destination is never written
// through.
TEST_F(DosNames, DiskwrightWritesNoBatchFileThroughALinkOut) {
    ASSERT_EQ(symlink("../outside/VICTIM.BAT", (dst + "/GO.BAT").c_str()), 0);
    std::string out;
    EXPECT_EQ(Master("end\n", out), 255) << out;
    ExpectOutsideUntouched();
}

// MDSETUP looks for MELODECK.EXE where it starts: a link out of the folder,
// a FIFO or a device there is no tune editor, and it asks for the path at
// once instead of patching, hanging or spinning.
TEST_F(DosNames, MdsetupFindsNoTuneEditorInALinkOutAFifoOrADevice) {
    if (!Have("tmux")) GTEST_SKIP() << "needs tmux";
    const std::string before = ReadText(BuiltProgram("melodeck"));
    ASSERT_TRUE(WriteText(outside + "/melodeck", before));
    struct Case {
        const char* what;
        bool (*make)(const std::string& folder);  // false: the fixture could not be made
    };
    const Case cases[] = {
        {"link out",
         [](const std::string& f) {
             return symlink("../outside/melodeck", (f + "/MELODECK.EXE").c_str()) == 0;
         }},
        {"FIFO",
         [](const std::string& f) { return mkfifo((f + "/MELODECK.EXE").c_str(), 0666) == 0; }},
        {"device",
         [](const std::string& f) {
             return symlink("/dev/zero", (f + "/MELODECK.EXE").c_str()) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(src);
        scratch.Folder("src");
        ASSERT_TRUE(c.make(src));
        Tmux tmux;
        ASSERT_TRUE(tmux.Start("cd " + Quote(src) + " && SDL_AUDIODRIVER=dummy " +
                               Quote(BuiltProgram("mdsetup")) + "; exec sleep 600"));
        EXPECT_TRUE(tmux.ScreenHas("MELODECK.EXE not found.  Press a key to enter full path"))
            << tmux.Screen();
        tmux.Stop();
        EXPECT_EQ(ReadText(outside + "/melodeck"), before);
    }
}

}  // namespace
