// melodeck in a real terminal without key releases (tmux): the title screen
// with its figures, the main screen, the version line, and a clean end.
#include "tests/support/tmux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/melodeck/muz_entries.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

class MelodeckInTmux : public ::testing::Test {
   protected:
    // Runs melodeck with the arguments in a shell that stays to show what the
    // terminal looks like afterwards and keeps the exit code.
    void Start(const std::string& args, const std::string& env = "") {
        // The inner shell writes its pid and becomes melodeck, so the test
        // can signal exactly this process.
        std::string run = "echo $$ > pid; exec env SDL_AUDIODRIVER=dummy " + env + " " +
                          Quote(BuiltProgram("melodeck")) + " " + args;
        std::string command = "cd " + Quote(dir) + " && sh -c " + Quote(run) +
                              "; echo \"exit=$?\" > " + Quote(dir + "/exit") +
                              "; printf 'shell-prompt>'; exec sleep 600";
        ASSERT_TRUE(tmux.Start(command));
    }
    bool ScreenHas(const std::string& text) { return tmux.ScreenHas(text); }
    std::string Line(int row) { return tmux.Line(row); }
    std::string ExitLine() { return AwaitLine(dir + "/exit"); }

    TempDir scratch{"melodeck-e2e"};
    const std::string dir = scratch.path();
    Tmux tmux;
};

TEST_F(MelodeckInTmux, TitleMainScreenVersionLineAndQuit) {
    Start("", "DOS_MEMORY=100000");
    ASSERT_TRUE(ScreenHas("bytes free")) << tmux.Screen();
    // 100000 bytes give 11 note pages of 2048 entries.
    EXPECT_NE(Line(24).find("100000 bytes free"), std::string::npos) << Line(24);
    EXPECT_NE(Line(24).find("22528 notes"), std::string::npos) << Line(24);
    EXPECT_NE(Line(14).find("1.00"), std::string::npos) << Line(14);

    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("bytes free"), std::string::npos);

    tmux.Keys("M-v");
    ASSERT_TRUE(ScreenHas("Melodeck version 1.00")) << tmux.Screen();
    EXPECT_EQ(Line(1).find("Melodeck version 1.00"), 0u) << Line(1);
    tmux.Keys("Enter");
    ASSERT_TRUE(WaitFor([&] { return Line(1).find("version") == std::string::npos; })) << Line(1);

    tmux.Keys("End");
    ASSERT_TRUE(ScreenHas("Really quit?")) << tmux.Screen();
    tmux.Keys("Enter");
    EXPECT_EQ(ExitLine(), "exit=0");
    ASSERT_TRUE(ScreenHas("shell-prompt>"));
    // Back on the normal screen with the cursor shown and no mode left on.
    std::string screen = tmux.Screen();
    EXPECT_EQ(screen.find("Melodeck"), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(tmux.Query("#{alternate_on}#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}"),
              "0100");
    EXPECT_EQ(tmux.Query("#{mouse_any_flag}#{insert_flag}#{wrap_flag}"), "001");
}

// Without key releases the piano goes by the keyboard's repeat timing: the
// same key pressed again sooner than the repeat delay is a new note, so
// four presses record four notes, each as long as the gap to the next.
TEST_F(MelodeckInTmux, RepeatedPressesOfOneKeyAreNotesOfTheirOwn) {
    Start("", "KEY_REPEAT_DELAY_MS=660 KEY_REPEAT_RATE=25");
    ASSERT_TRUE(ScreenHas("bytes free"));
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    tmux.Keys("Home");  // recording on; keys reach the program in the order sent
    const int gaps[] = {200, 400, 600};
    // When each key was handed to tmux: a loaded machine can hold a key
    // back, and then the gaps the program saw are not the ones meant.
    std::vector<std::chrono::steady_clock::time_point> sent;
    auto at = std::chrono::steady_clock::now();
    for (int gap : gaps) {
        for (int press = 0; press < 4; ++press) {
            std::this_thread::sleep_until(at);
            tmux.Keys("q");
            sent.push_back(std::chrono::steady_clock::now());
            at += std::chrono::milliseconds(gap);
        }
        // Past the last tap's inferred end: the next group starts after a rest.
        at += std::chrono::milliseconds(1000);
    }
    std::this_thread::sleep_until(at);
    tmux.Keys("Home");  // recording off
    tmux.Keys("F2");
    ASSERT_TRUE(ScreenHas("What name?")) << tmux.Screen();
    tmux.Keys("taps Enter");
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/TAPS.MUZ").size() >= 36 + 12 * 4; }))
        << tmux.Screen();

    std::string held_back;
    for (std::size_t g = 0; g < 3; ++g) {
        for (std::size_t i = 0; i < 3; ++i) {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  sent[4 * g + i + 1] - sent[4 * g + i])
                                  .count();
            if (took < gaps[g] - 40 || took > gaps[g] + 40)
                held_back += " " + std::to_string(took) + " ms for " + std::to_string(gaps[g]);
        }
    }
    if (!held_back.empty()) {
        tmux.Keys("End");
        tmux.Keys("Enter");
        GTEST_SKIP() << "the machine held keys back, so the taps were not the ones meant:"
                     << held_back;
    }

    std::vector<MuzEntry> notes;
    for (const MuzEntry& e : MuzEntries(ReadText(dir + "/TAPS.MUZ")))
        if ((e.pitch_byte >> 4) != 13) notes.push_back(e);
    ASSERT_EQ(notes.size(), 12u) << "four notes for each gap";
    for (std::size_t g = 0; g < 3; ++g) {
        for (std::size_t i = 0; i < 3; ++i) {
            const MuzEntry& n = notes[4 * g + i];
            EXPECT_EQ(n.pitch_byte >> 4, 1) << "C";
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  sent[4 * g + i + 1] - sent[4 * g + i])
                                  .count();
            EXPECT_NEAR(n.ms, took, 50) << "gap " << gaps[g] << ", note " << i;
        }
        // The last tap ends when no repeat came within the delay.
        EXPECT_LT(notes[4 * g + 3].ms, 1000) << "gap " << gaps[g];
    }
    tmux.Keys("End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    tmux.Keys("Enter");
    EXPECT_EQ(ExitLine(), "exit=0");
}

// tmux inside the test's tmux, keys typed into its terminal: its
// escape-time decides whether Esc followed by M within 100 ms is Esc and M
// or Alt-M. A long one gets a warning once the program's screen is gone.
TEST_F(MelodeckInTmux, TmuxEscapeTimeDecidesWhatEscThenAKeyIs) {
    for (int escape_ms : {500, 10}) {
        const std::string inner = "zen-inner-" + std::to_string(getpid());
        const std::string run = "cd " + Quote(dir) + " && env SDL_AUDIODRIVER=dummy " +
                                Quote(BuiltProgram("melodeck")) +
                                "; echo exit=$? > exit; exec sleep 600";
        ASSERT_TRUE(tmux.Start(
            "env -u TMUX tmux -L " + inner + " -f /dev/null start-server \\; set -sg escape-time " +
            std::to_string(escape_ms) + " \\; set -g status off \\; new-session " + Quote(run)));
        ASSERT_TRUE(ScreenHas("bytes free")) << escape_ms << "\n" << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
        tmux.Keys("F1");
        ASSERT_TRUE(ScreenHas("NOTE EDITING")) << tmux.Screen();
        tmux.Keys("Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a quick typist
        tmux.Keys("m");
        if (escape_ms == 500) {
            // Alt-M: the editor stays, and takes the next key.
            tmux.Keys("?");
            ASSERT_TRUE(ScreenHas("GLOBAL EDITING")) << tmux.Screen();
            tmux.Keys("Escape");
        }
        ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << escape_ms << "\n"
                                                                 << tmux.Screen();
        tmux.Keys("End");
        ASSERT_TRUE(ScreenHas("Really quit?"));
        tmux.Keys("Enter");
        EXPECT_EQ(ExitLine(), "exit=0");
        const std::string warning = "tmux's escape-time is 500 ms";
        if (escape_ms == 500) {
            EXPECT_TRUE(ScreenHas(warning)) << tmux.Screen();
            EXPECT_TRUE(ScreenHas("set -sg escape-time 10")) << tmux.Screen();
        } else {
            EXPECT_EQ(tmux.Screen().find("escape-time"), std::string::npos) << tmux.Screen();
        }
        Shell("tmux -L " + inner + " kill-server >/dev/null 2>&1");
        Shell("rm -f " + Quote(dir + "/exit"));
    }
}

// tmux sends nothing for Pause, so Ctrl+Break cannot come: Ctrl+C is the
// break there (and everywhere).
TEST_F(MelodeckInTmux, CtrlCIsABreak) {
    Start("");
    ASSERT_TRUE(ScreenHas("bytes free"));
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    tmux.Keys("C-c");
    EXPECT_EQ(ExitLine(), "exit=255");
    EXPECT_TRUE(ScreenHas("USER BREAK")) << tmux.Screen();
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
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    std::string pid = ReadText(dir + "/pid");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    long before = CpuTicks(pid);
    ASSERT_GE(before, 0);
    usleep(2000000);
    long used = CpuTicks(pid) - before;
    // A polling loop would use most of the 200 ticks of these two seconds.
    EXPECT_LE(used, 4) << "ticks of processor time while idle";
    tmux.Keys("End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    tmux.Keys("Enter");
    EXPECT_EQ(ExitLine(), "exit=0");
}

TEST_F(MelodeckInTmux, MissingTuneFileIsReported) {
    Start("/bw nosuch");
    ASSERT_TRUE(ScreenHas("File \"nosuch.MUZ\" NOT FOUND")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("bytes free")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    tmux.Keys("End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    tmux.Keys("y");
    EXPECT_EQ(ExitLine(), "exit=0");
}

// Behind the too-small message a key would act unseen: each is dropped
// with a beep, and the screen comes back as it was.
TEST_F(MelodeckInTmux, KeysWhileTheScreenIsTooSmallAreDropped) {
    Start("");
    ASSERT_TRUE(ScreenHas("bytes free"));
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    const std::string bells = dir + "/bells";
    tmux.RecordBells(bells);
    tmux.Resize(60, 20);
    ASSERT_TRUE(ScreenHas("at least 80 columns")) << tmux.Screen();
    auto rung = [&](std::size_t n) {
        return WaitFor([&] {
            const std::string text = ReadText(bells);
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= n;
        });
    };
    tmux.Keys("DC");  // erase, which would ask
    ASSERT_TRUE(rung(1));
    tmux.Keys("M-v");  // the version line
    ASSERT_TRUE(rung(2));
    tmux.Resize(80, 25);
    ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << tmux.Screen();
    EXPECT_EQ(Line(1), "") << "nothing was asked or shown";
    tmux.Keys("End");
    ASSERT_TRUE(ScreenHas("Really quit?")) << tmux.Screen();
    tmux.Keys("Enter");
    EXPECT_EQ(ExitLine(), "exit=0");
}

TEST_F(MelodeckInTmux, BreakFromOutsideReportsUserBreak) {
    Start("");
    ASSERT_TRUE(ScreenHas("bytes free"));
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program"));
    std::string pid = ReadText(dir + "/pid");
    ASSERT_FALSE(pid.empty());
    Shell("kill -INT " + pid);
    EXPECT_EQ(ExitLine(), "exit=255");
    ASSERT_TRUE(ScreenHas("shell-prompt>")) << tmux.Screen();
    // The critical-error screen with every figure, the report and the
    // prompt after it, all on the 25 rows at once.
    std::string screen = tmux.Screen();
    for (const char* text :
         {"╔════", "CRITICAL ERROR # 255", "at program address 0000:0000", "PROGRAM : Melodeck",
          "VERSION : 1.00", "╚════", "USER BREAK\nAT PROGRAM LOCATION 0000:0000\n"})
        EXPECT_NE(screen.find(text), std::string::npos) << text << " in\n" << screen;
    EXPECT_EQ(screen.find("HOW TO PLAY"), std::string::npos) << screen;
    EXPECT_EQ(tmux.Query("#{alternate_on}#{cursor_flag}"), "01");
}

}  // namespace
}  // namespace melodeck_e2e
