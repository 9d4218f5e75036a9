// The recovery copy in a real terminal (tmux): a tune recorded and edited,
// then the program killed outright, hung up on or broken off; the next start
// asks, Y brings the tune back and F2 saves what the grid showed before the
// end. N removes the copy; a normal end leaves none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/melodeck/editor_screen.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/wait.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

class RecoveryInTmux : public ::testing::Test {
   protected:
    // melodeck in a fresh tmux, its state folder the test's own; the shell
    // keeps its pid and, at the end, its exit status.
    void Start() {
        std::remove((dir + "/exit").c_str());
        const std::string run =
            "echo $$ > pid; exec env SDL_AUDIODRIVER=dummy KEY_REPEAT_DELAY_MS=250 "
            "XDG_STATE_HOME=" +
            Quote(dir + "/state") + " " + Quote(BuiltProgram("melodeck"));
        ASSERT_TRUE(tmux.Start("cd " + Quote(dir) + " && sh -c " + Quote(run) +
                               "; echo \"exit=$?\" > exit; exec sleep 600"));
        ASSERT_TRUE(tmux.ScreenHas("bytes free")) << tmux.Screen();
        tmux.Keys("Space");
    }
    std::string Screen() const { return PlainText(tmux.ColouredScreen()); }
    bool Shows(const std::string& text) const {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; });
    }
    bool GridIs(const std::vector<GridNote>& want) const {
        return WaitFor([&] {
            std::vector<GridNote> got;
            return ReadGrid(ParseScreen(tmux.ColouredScreen()), got) && got == want;
        });
    }
    // Files in the state folder ending in ext; the copy's bytes in `muz`.
    int StateFiles(const std::string& ext, std::string* muz = nullptr) const {
        int n = 0;
        const std::filesystem::path folder = dir + "/state/melodeck";
        if (!std::filesystem::exists(folder)) return 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (e.path().extension() != ext) continue;
            ++n;
            if (muz) *muz = ReadText(e.path().string());
        }
        return n;
    }
    // Records two notes (one, on a machine too busy to time them apart),
    // edits the first on the grid (one edit undone with Alt-Backspace and
    // redone with Ctrl-Y) and gives back what the grid shows.
    std::vector<GridNote> RecordAndEdit() {
        EXPECT_TRUE(Shows("Press <End>"));
        tmux.Keys("Home");
        for (const char* key : {"q", "w"}) {
            tmux.Keys(key);
            usleep(300000);  // a note's length: a tap sounds until its repeats would stop
        }
        tmux.Keys("Home");
        tmux.Keys("F1");
        std::vector<GridNote> model;
        EXPECT_TRUE(WaitFor([&] {
            return ReadGrid(ParseScreen(tmux.ColouredScreen()), model) && !model.empty();
        })) << Screen();
        if (model.empty()) return model;
        tmux.Keys("w");
        model[0].duration = 1440;
        EXPECT_TRUE(GridIs(model)) << Show(model) << "\n" << Screen();
        const std::vector<GridNote> whole = model;
        tmux.Keys("-");
        model[0] = GridNote{1, 0xD0, 1440};
        EXPECT_TRUE(GridIs(model)) << Screen();
        tmux.Keys("M-BSpace");
        EXPECT_TRUE(Shows("Undone: Rest")) << Screen();
        EXPECT_TRUE(GridIs(whole)) << Screen();
        tmux.Keys("C-y");
        EXPECT_TRUE(Shows("Redone: Rest")) << Screen();
        EXPECT_TRUE(GridIs(model)) << Screen();
        return model;
    }
    void Signal(int sig) {
        std::string pid = ReadText(dir + "/pid");
        ASSERT_FALSE(pid.empty());
        kill(std::stoi(pid), sig);
        ASSERT_FALSE(AwaitLine(dir + "/exit").empty());
    }

    TempDir scratch{"melodeck-recovery"};
    const std::string dir = scratch.path();
    Tmux tmux;
};

TEST_F(RecoveryInTmux, AKillAHangUpAndABreakLoseNothing) {
    struct Case {
        int sig;
        const char* exit;
    };
    for (const Case c : {Case{SIGKILL, "exit=137"}, Case{SIGHUP, "exit=129"},
                         Case{SIGINT, "exit=255"}}) {  // SIGINT: Ctrl+Break
        SCOPED_TRACE(c.exit);
        Start();
        const std::vector<GridNote> model = RecordAndEdit();
        ASSERT_FALSE(model.empty());
        const std::string want = MuzFile(model);
        // Killed outright, the program leaves what it wrote within a second
        // of the last change; ended by a signal it can see, it writes it then.
        if (c.sig == SIGKILL) {
            std::string muz;
            ASSERT_TRUE(WaitFor([&] { return StateFiles(".MUZ", &muz) == 1 && muz == want; }));
        }
        Signal(c.sig);
        EXPECT_EQ(AwaitLine(dir + "/exit"), c.exit);

        Start();
        ASSERT_TRUE(Shows("Recover the tune not saved on ")) << Screen();
        EXPECT_NE(Screen().find(" (" + std::to_string(model.size()) + " notes, no name)? (Y/N)"),
                  std::string::npos)
            << Screen();
        tmux.Keys("y");
        ASSERT_TRUE(WaitFor([&] { return tmux.Line(1).empty(); })) << Screen();
        tmux.Keys("F2");
        ASSERT_TRUE(Shows("What name?"));
        tmux.Keys("-l saved");
        tmux.Keys("Enter");
        ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/SAVED.MUZ") == want; }))
            << ReadText(dir + "/SAVED.MUZ").size() << " bytes, the grid " << want.size();
        // Saved: the copy goes, and a normal end leaves nothing at all.
        EXPECT_TRUE(WaitFor([&] { return StateFiles(".MUZ") == 0; }));
        tmux.Keys("End");
        ASSERT_TRUE(Shows("Really quit?"));
        tmux.Keys("Enter");
        EXPECT_EQ(AwaitLine(dir + "/exit"), "exit=0");
        EXPECT_EQ(StateFiles(".MUZ") + StateFiles(".txt") + StateFiles(".lock"), 0);
        std::remove((dir + "/SAVED.MUZ").c_str());
    }
}

TEST_F(RecoveryInTmux, NoRemovesTheCopy) {
    Start();
    RecordAndEdit();
    Signal(SIGHUP);
    ASSERT_EQ(StateFiles(".MUZ"), 1);
    Start();
    ASSERT_TRUE(Shows("Recover the tune not saved on ")) << Screen();
    tmux.Keys("n");
    ASSERT_TRUE(WaitFor([&] { return tmux.Line(1).empty(); })) << Screen();
    EXPECT_EQ(StateFiles(".MUZ"), 0);
    tmux.Keys("End");
    ASSERT_TRUE(Shows("Really quit?"));
    tmux.Keys("Enter");
    EXPECT_EQ(AwaitLine(dir + "/exit"), "exit=0");
    EXPECT_EQ(StateFiles(".MUZ") + StateFiles(".txt") + StateFiles(".lock"), 0);
}

// Two at once, each with its own unsaved tune: killing one leaves its copy
// alone to be offered; the one still running keeps its own, and its normal
// end takes that away.
TEST_F(RecoveryInTmux, TwoAtOnceKeepTheirOwnCopies) {
    const std::vector<GridNote> one = {{4, 0x10, 100}}, two = {{4, 0x30, 200}, {4, 0x50, 50}};
    WriteText(dir + "/ONE.MUZ", MuzFile(one));
    WriteText(dir + "/TWO.MUZ", MuzFile(two));
    auto run = [&](Tmux& t, const std::string& tune, const std::string& tag) {
        const std::string command =
            "echo $$ > pid-" + tag +
            "; exec env SDL_AUDIODRIVER=dummy XDG_STATE_HOME=" + Quote(dir + "/state") + " " +
            Quote(BuiltProgram("melodeck")) + " " + tune;
        ASSERT_TRUE(t.Start("cd " + Quote(dir) + " && sh -c " + Quote(command) +
                            "; echo \"exit=$?\" > exit-" + tag + "; exec sleep 600"));
        ASSERT_TRUE(WaitFor([&] {
            std::vector<GridNote> shown;
            return ReadGrid(ParseScreen(t.ColouredScreen()), shown) && !shown.empty();
        })) << t.Screen();
        t.Keys("w");  // unsaved now
    };
    Tmux other;
    run(tmux, "one", "a");
    run(other, "two", "b");
    ASSERT_TRUE(WaitFor([&] { return StateFiles(".txt") == 2; }));
    kill(std::stoi(ReadText(dir + "/pid-a")), SIGKILL);
    ASSERT_EQ(AwaitLine(dir + "/exit-a"), "exit=137");

    Tmux third;
    ASSERT_TRUE(third.Start("cd " + Quote(dir) + " && env SDL_AUDIODRIVER=dummy XDG_STATE_HOME=" +
                            Quote(dir + "/state") + " " + Quote(BuiltProgram("melodeck")) +
                            "; echo \"exit=$?\" > exit-c; exec sleep 600"));
    ASSERT_TRUE(third.ScreenHas("bytes free"));
    third.Keys("Space");
    ASSERT_TRUE(third.ScreenHas("(1 notes, one.MUZ)? (Y/N)")) << third.Screen();
    third.Keys("n");
    ASSERT_TRUE(third.ScreenHas("Press <End>"));
    EXPECT_TRUE(WaitFor([&] { return third.Line(1).empty(); })) << third.Screen();
    EXPECT_EQ(StateFiles(".MUZ"), 1) << "the running one's copy stays";
    third.Keys("End");
    ASSERT_TRUE(third.ScreenHas("Really quit?"));
    third.Keys("Enter");
    EXPECT_EQ(AwaitLine(dir + "/exit-c"), "exit=0");

    other.Keys("Escape");
    ASSERT_TRUE(other.ScreenHas("Press <End>"));
    other.Keys("End");
    ASSERT_TRUE(other.ScreenHas("Really quit?"));
    other.Keys("Enter");
    ASSERT_TRUE(other.ScreenHas("Save current tune?"));
    other.Keys("n");
    EXPECT_EQ(AwaitLine(dir + "/exit-b"), "exit=0");
    EXPECT_EQ(StateFiles(".MUZ") + StateFiles(".txt") + StateFiles(".lock"), 0);
}

}  // namespace
}  // namespace melodeck_e2e
