// melodeck in a real terminal without key releases (tmux): the title screen
// with its figures, the main screen, the version line, and a clean end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "tests/melodeck/e2e_support.h"

namespace melodeck_e2e {
namespace {

class MelodeckInTmux : public ::testing::Test {
   protected:
    void SetUp() override {
        dir = MakeScratchDir();
        ASSERT_FALSE(dir.empty());
        tmux.socket = dir + "/tmux.sock";
    }
    void TearDown() override {
        StopTmux(tmux);
        RemoveTree(dir);
    }
    // Runs melodeck with the arguments in a shell that stays to show what the
    // terminal looks like afterwards and keeps the exit code.
    void Start(const std::string& args, const std::string& env = "") {
        // The inner shell writes its pid and becomes melodeck, so the test
        // can signal exactly this process.
        std::string run = "echo $$ > pid; exec env SDL_AUDIODRIVER=dummy " + env + " " +
                          Quote(Melodeck()) + " " + args;
        std::string command = "cd " + Quote(dir) + " && sh -c " + Quote(run) +
                              "; echo \"exit=$?\" > " + Quote(dir + "/exit") +
                              "; printf 'shell-prompt>'; exec sleep 600";
        ASSERT_TRUE(StartTmux(tmux, command));
    }
    bool ScreenHas(const std::string& text) {
        return WaitFor([&] { return Capture(tmux).find(text) != std::string::npos; });
    }
    std::string Line(int row) {
        std::string screen = Capture(tmux);
        std::size_t pos = 0;
        for (int r = 1; r < row && pos != std::string::npos; ++r) {
            pos = screen.find('\n', pos);
            if (pos != std::string::npos) ++pos;
        }
        if (pos == std::string::npos) return "";
        return screen.substr(pos, screen.find('\n', pos) - pos);
    }
    std::string ExitLine() {
        WaitFor([&] { return !ReadText(dir + "/exit").empty(); });
        std::string text = ReadText(dir + "/exit");
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    std::string dir;
    Tmux tmux;
};

TEST_F(MelodeckInTmux, TitleMainScreenVersionLineAndQuit) {
    Start("", "DOS_MEMORY=100000");
    ASSERT_TRUE(ScreenHas("bytes free")) << Capture(tmux);
    // 100000 bytes give 11 note pages of 2048 entries.
    EXPECT_NE(Line(24).find("100000 bytes free"), std::string::npos) << Line(24);
    EXPECT_NE(Line(24).find("22528 notes"), std::string::npos) << Line(24);
    EXPECT_NE(Line(14).find("1.00"), std::string::npos) << Line(14);

    SendKeys(tmux, "Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << Capture(tmux);
    EXPECT_EQ(Capture(tmux).find("bytes free"), std::string::npos);

    SendKeys(tmux, "M-v");
    ASSERT_TRUE(ScreenHas("Melodeck version 1.00")) << Capture(tmux);
    EXPECT_EQ(Line(1).find("Melodeck version 1.00"), 0u) << Line(1);
    SendKeys(tmux, "Enter");
    ASSERT_TRUE(WaitFor([&] { return Line(1).find("version") == std::string::npos; })) << Line(1);

    SendKeys(tmux, "End");
    ASSERT_TRUE(ScreenHas("Really quit?")) << Capture(tmux);
    SendKeys(tmux, "Enter");
    EXPECT_EQ(ExitLine(), "exit=0");
    ASSERT_TRUE(ScreenHas("shell-prompt>"));
    // Back on the normal screen with the cursor shown and no mode left on.
    std::string screen = Capture(tmux);
    EXPECT_EQ(screen.find("Melodeck"), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(TmuxQuery(tmux, "#{alternate_on}#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}"),
              "0100");
    EXPECT_EQ(TmuxQuery(tmux, "#{mouse_any_flag}#{insert_flag}#{wrap_flag}"), "001");
}

// Processor time of a process so far, in clock ticks (user + system).
long CpuTicks(const std::string& pid) {
    std::string stat = ReadText("/proc/" + pid + "/stat");
    std::size_t end = stat.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

TEST_F(MelodeckInTmux, IdlePianoWaitsWithoutUsingTheProcessor) {
    Start("");
    ASSERT_TRUE(ScreenHas("bytes free"));
    SendKeys(tmux, "Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    std::string pid = ReadText(dir + "/pid");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    long before = CpuTicks(pid);
    ASSERT_GE(before, 0);
    usleep(2000000);
    long used = CpuTicks(pid) - before;
    // A polling loop would use most of the 200 ticks of these two seconds.
    EXPECT_LE(used, 4) << "ticks of processor time while idle";
    SendKeys(tmux, "End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    SendKeys(tmux, "Enter");
    EXPECT_EQ(ExitLine(), "exit=0");
}

TEST_F(MelodeckInTmux, MissingTuneFileIsReported) {
    Start("/bw nosuch");
    ASSERT_TRUE(ScreenHas("File \"nosuch.MUZ\" NOT FOUND")) << Capture(tmux);
    SendKeys(tmux, "Space");
    ASSERT_TRUE(ScreenHas("bytes free")) << Capture(tmux);
    SendKeys(tmux, "Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    SendKeys(tmux, "End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    SendKeys(tmux, "y");
    EXPECT_EQ(ExitLine(), "exit=0");
}

TEST_F(MelodeckInTmux, BreakFromOutsideReportsUserBreak) {
    Start("");
    ASSERT_TRUE(ScreenHas("bytes free"));
    SendKeys(tmux, "Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    std::string pid = ReadText(dir + "/pid");
    ASSERT_FALSE(pid.empty());
    Shell("kill -INT " + pid);
    EXPECT_EQ(ExitLine(), "exit=255");
    ASSERT_TRUE(ScreenHas("USER BREAK")) << Capture(tmux);
    std::string screen = Capture(tmux);
    EXPECT_NE(screen.find("AT PROGRAM LOCATION "), std::string::npos) << screen;
    EXPECT_EQ(TmuxQuery(tmux, "#{alternate_on}#{cursor_flag}"), "01");
}

}  // namespace
}  // namespace melodeck_e2e
