// What the platform layer promises, seen through melodeck in a real
// terminal (tmux): a paste reaches a prompt whole, tune names that are links
// out of the folder or FIFOs are refused without a hang, a dumb terminal is
// refused, and warnings about the environment are readable after the end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

class Platform : public ::testing::Test {
   protected:
    void Start(const std::string& args, const std::string& env = "") {
        std::string run = "exec env SDL_AUDIODRIVER=dummy " + env + " " +
                          Quote(BuiltProgram("melodeck")) + " " + args;
        std::string command = "cd " + Quote(drive) + " && sh -c " + Quote(run) + " 2>&1" +
                              "; echo \"exit=$?\" > " + Quote(scratch / "exit") +
                              "; printf 'shell-prompt>'; exec sleep 600";
        ASSERT_TRUE(tmux.Start(command));
    }
    std::string ExitLine() { return AwaitLine(scratch / "exit"); }
    void Quit() {
        tmux.Keys("End");
        ASSERT_TRUE(tmux.ScreenHas("Really quit?")) << tmux.Screen();
        tmux.Keys("Enter");
        if (tmux.ScreenHas("Save current tune?", 2000)) tmux.Keys("n");
        EXPECT_EQ(ExitLine(), "exit=0");
    }

    TempDir scratch{"melodeck-platform"};
    const std::string drive = scratch.Folder("drive");
    Tmux tmux;
};

// 2 KB pasted at the name prompt: fifty letters fill the field, sixty
// backspaces empty it, then a name and Return. Only if every key arrives, in
// order, is the tune saved under that name.
TEST_F(Platform, PasteReachesThePromptWhole) {
    Start("");
    ASSERT_TRUE(tmux.ScreenHas("bytes free")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.ScreenHas("Press <End> to end the program")) << tmux.Screen();
    tmux.Keys("F2");
    ASSERT_TRUE(tmux.ScreenHas("What name? Use full path >>")) << tmux.Screen();
    const std::string paste = std::string(1980, 'x') + std::string(60, '\x7f') + "PASTED\r";
    ASSERT_TRUE(WriteText(scratch / "paste", paste));
    Shell("tmux -S " + Quote(tmux.Query("#{socket_path}")) + " load-buffer -b p " +
          Quote(scratch / "paste") + " && tmux -S " + Quote(tmux.Query("#{socket_path}")) +
          " paste-buffer -d -b p");
    ASSERT_TRUE(WaitFor([&] { return Exists(drive + "/PASTED.MUZ"); }))
        << tmux.Screen() << ListFolder(drive).size();
    EXPECT_EQ(ReadBytes(drive + "/PASTED.MUZ").size(), 36u);  // the empty tune
    Quit();
}

// A tune named on the command line that is a link out of the folder, or a
// FIFO nobody writes to: "not found", at once, and the program goes on.
TEST_F(Platform, TuneNamesThatAreNoFileOfTheFolderAreRefused) {
    const std::string outside = scratch.Folder("outside");
    ASSERT_TRUE(WriteText(outside + "/SECRET.MUZ", std::string(40, '\x01')));
    ASSERT_EQ(symlink("../outside/SECRET.MUZ", (drive + "/OUT.MUZ").c_str()), 0);
    ASSERT_EQ(mkfifo((drive + "/PIPE.MUZ").c_str(), 0666), 0);
    for (const char* name : {"OUT", "PIPE"}) {
        SCOPED_TRACE(name);
        Start(name);
        ASSERT_TRUE(tmux.ScreenHas(std::string("File \"") + name + ".MUZ\" NOT FOUND"))
            << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(tmux.ScreenHas("bytes free")) << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(tmux.ScreenHas("Press <End> to end the program")) << tmux.Screen();
        Quit();
        tmux.Stop();
    }
    EXPECT_EQ(ReadText(outside + "/SECRET.MUZ"), std::string(40, '\x01'));
}

TEST_F(Platform, DumbTerminalIsRefusedWithAMessage) {
    Start("", "TERM=dumb");
    EXPECT_EQ(ExitLine(), "exit=1");
    ASSERT_TRUE(tmux.ScreenHas("needs a VT terminal")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("TERM is \"dumb\""), std::string::npos) << tmux.Screen();
}

// Each warning is on the screen once the program's own screen is gone.
TEST_F(Platform, EnvironmentWarningsAreShownAfterTheEnd) {
    const std::string other = scratch.Folder("other");
    Start("", "KEY_REPEAT_DELAY_MS=fast DOS_MEMORY=4294967295 'DOS_DRIVES=C=" + drive +
                  ";c=" + other + "'");
    ASSERT_TRUE(tmux.ScreenHas("bytes free")) << tmux.Screen();
    // The memory figure stays within what DOS reports.
    EXPECT_NE(tmux.Line(24).find("655360 bytes free"), std::string::npos) << tmux.Line(24);
    EXPECT_EQ(tmux.Screen().find("KEY_REPEAT_DELAY_MS"), std::string::npos);
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.ScreenHas("Press <End> to end the program")) << tmux.Screen();
    Quit();
    ASSERT_TRUE(tmux.ScreenHas("shell-prompt>")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    for (const char* words :
         {"KEY_REPEAT_DELAY_MS: \"fast\"", "DOS_MEMORY: \"4294967295\" is more than DOS has",
          "DOS_DRIVES: ignoring \"c="})
        EXPECT_NE(screen.find(words), std::string::npos) << words << "\n" << screen;
}

}  // namespace
}  // namespace melodeck_e2e
