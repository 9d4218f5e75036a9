// The real programs in a real terminal (tmux): mdsetup patches a copy of
// the built melodeck, and that copy then starts in black and white with Esc
// and backslash as piano keys, heard in the speaker's WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dosui/install_block.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/wait.h"
#include "tests/support/wav.h"

namespace mdsetup_e2e {
namespace {

using namespace test_support;

std::string Mdsetup() {
    return BuiltProgram("mdsetup");
}
std::string Melodeck() {
    return BuiltProgram("melodeck");
}

std::vector<std::size_t> NoticeOffsets(const std::string& file) {
    const auto notice = dosui::ShippedNotice();
    const std::string needle(notice.begin(), notice.end());
    std::vector<std::size_t> out;
    for (std::size_t at = file.find(needle); at != std::string::npos;
         at = file.find(needle, at + 1))
        out.push_back(at);
    return out;
}

class InTmux : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!Have("tmux")) GTEST_SKIP() << "needs tmux";
        if (!std::filesystem::exists(Mdsetup()) || !std::filesystem::exists(Melodeck()))
            GTEST_SKIP() << "mdsetup and melodeck must be built";
        std::filesystem::copy_file(Melodeck(), dir + "/melodeck");
        std::filesystem::copy_file(Melodeck(), dir + "/shipped");
    }
    // Runs a program in dir; the shell stays and keeps its exit code.
    void Run(const std::string& program, const std::string& env = "") {
        std::remove((dir + "/exit").c_str());
        std::string run = "exec env SDL_AUDIODRIVER=dummy " + env + " " + program;
        std::string command = "cd " + Quote(dir) + " && sh -c " + Quote(run) +
                              "; echo \"exit=$?\" > " + Quote(dir + "/exit") + "; exec sleep 600";
        ASSERT_TRUE(tmux.Start(command));
    }
    bool ScreenHas(const std::string& text) { return tmux.ScreenHas(text); }
    std::string ExitLine() { return AwaitLine(dir + "/exit"); }
    // The tones of a melodeck run: title, main screen, the keys, quit.
    std::vector<Segment> PlayKeys(const std::string& program, const std::vector<std::string>& keys,
                                  bool& blue_title) {
        std::string wav = dir + "/speaker.wav";
        std::remove(wav.c_str());
        // A short repeat delay: each release is inferred soon after its press.
        Run(Quote(program), "KEY_REPEAT_DELAY_MS=150 SPEAKER_WAV=" + Quote(wav));
        EXPECT_TRUE(ScreenHas("bytes free")) << tmux.Screen();
        blue_title = tmux.ColouredScreen().find("\x1b[44m") != std::string::npos;
        tmux.Keys("Space");
        EXPECT_TRUE(ScreenHas("Press <End> to end the program")) << tmux.Screen();
        for (const std::string& k : keys) {
            tmux.Keys(k);
            // Long enough for the release the terminal cannot report to be inferred.
            Shell("sleep 0.4");
        }
        tmux.Keys("End");
        EXPECT_TRUE(ScreenHas("Really quit?"));
        tmux.Keys("y");
        EXPECT_EQ(ExitLine(), "exit=0");
        Wav w;
        EXPECT_TRUE(ReadWav(wav, w));
        return Segments(w);
    }

    TempDir scratch{"mdsetup-e2e"};
    const std::string dir = scratch.path();
    Tmux tmux;
    Tmux other_;  // a second terminal, for a program run beside mdsetup
};

TEST_F(InTmux, MdsetupPatchesACopyThatThenStartsWithTheNewSettings) {
    const std::string before = ReadText(dir + "/melodeck");
    const std::vector<std::size_t> notices = NoticeOffsets(before);
    ASSERT_EQ(notices.size(), 1u);

    Run(Quote(Mdsetup()));
    ASSERT_TRUE(ScreenHas("Melodeck Installation Program")) << tmux.Screen();
    tmux.Keys("y");
    tmux.Keys("6 0 Enter");
    ASSERT_TRUE(ScreenHas("Default Quarter Note length: 60")) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(ScreenHas("Scan code = 1 ")) << tmux.Screen();
    tmux.Keys("'\\'");
    ASSERT_TRUE(ScreenHas("Scan code = 43")) << tmux.Screen();
    ASSERT_TRUE(ScreenHas("Write changes to file? [Y]")) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(ScreenHas("OKAY!")) << tmux.Screen();
    tmux.Keys("Space");
    EXPECT_EQ(ExitLine(), "exit=0");

    const std::string after = ReadText(dir + "/melodeck");
    ASSERT_EQ(after.size(), before.size());
    const std::size_t v = notices[0] + dosui::kNoticeSize;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed.push_back(i);
    EXPECT_EQ(changed, (std::vector<std::size_t>{v + 6, v + 8, v + 9, v + 10, v + 12}));
    const std::string fields = after.substr(v + 6, 8);
    EXPECT_EQ(fields, std::string("\x01\x00\x3C\x00\x01\x00\x2B\x00", 8));

    bool shipped_blue = false, patched_blue = true;
    std::vector<Segment> shipped =
        PlayKeys(dir + "/shipped", {"Escape", "'\\'", "'`'"}, shipped_blue);
    std::vector<Segment> patched =
        PlayKeys(dir + "/melodeck", {"Escape", "'\\'", "'`'"}, patched_blue);
    EXPECT_TRUE(shipped_blue);
    EXPECT_FALSE(patched_blue);
    // Shipped: only the back-quote key plays. Patched: Esc plays its note,
    // then backslash a note of its own, and back-quote nothing.
    ASSERT_EQ(shipped.size(), 1u);
    ASSERT_EQ(patched.size(), 2u);
    EXPECT_NEAR(patched[0].hz, shipped[0].hz, shipped[0].hz * 0.02);
    EXPECT_GT(std::fabs(patched[1].hz - patched[0].hz), patched[0].hz * 0.05);
}

TEST_F(InTmux, RefusedWritesAreSaidInWordsAndChangeNothing) {
    // The copy is running in a second terminal, or it is read-only; with
    // four handles the file test then gives the FILES=20 advice.
    struct Case {
        const char* what;
        bool running;
        const char* files;
        const char* message;
        const char* box;
    };
    const Case table[] = {
        {"running", true, "4",
         "ERROR: MELODECK is running or not writable; nothing changed.  Press a key.", "FILES=20"},
        {"read-only", false, "5", "ERROR: MELODECK is read-only; nothing changed.  Press a key.",
         "OKAY!"},
    };
    const std::string shipped = ReadText(dir + "/shipped");
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Tmux& other = other_;
        if (c.running) {
            ASSERT_TRUE(other.Start("cd " + Quote(dir) +
                                    " && SDL_AUDIODRIVER=dummy ./melodeck; sleep 600"));
            ASSERT_TRUE(other.ScreenHas("bytes free")) << other.Screen();
        } else {
            std::filesystem::permissions(dir + "/melodeck",
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
        }
        Run(Quote(Mdsetup()), std::string("DOS_FILES=") + c.files);
        ASSERT_TRUE(ScreenHas("Melodeck Installation Program")) << tmux.Screen();
        tmux.Keys("y");
        tmux.Keys("Enter");
        ASSERT_TRUE(ScreenHas("Default Quarter Note length: 360")) << tmux.Screen();
        tmux.Keys("Escape");
        ASSERT_TRUE(ScreenHas("Scan code = 1 ")) << tmux.Screen();
        tmux.Keys("'\\'");
        ASSERT_TRUE(ScreenHas("Write changes to file? [Y]")) << tmux.Screen();
        tmux.Keys("Enter");
        EXPECT_TRUE(ScreenHas(c.message)) << tmux.Screen();
        tmux.Keys("Space");
        EXPECT_TRUE(ScreenHas(c.box)) << tmux.Screen();
        tmux.Keys("Space");
        EXPECT_EQ(ExitLine(), "exit=0");
        other.Stop();
        EXPECT_TRUE(ReadText(dir + "/melodeck") == shipped) << "the copy was changed";
        std::filesystem::permissions(dir + "/melodeck", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
}

TEST_F(InTmux, EscAtThePathPromptLeavesQuietly) {
    std::filesystem::remove(dir + "/melodeck");
    Run(Quote(Mdsetup()));
    ASSERT_TRUE(ScreenHas("MELODECK.EXE not found.  Press a key to enter full path"))
        << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(ScreenHas(">MELODECK.EXE")) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_EQ(ExitLine(), "exit=0");
    // Back on the shell's screen with nothing written after the program.
    EXPECT_EQ(tmux.Screen().find("ERROR"), std::string::npos);
}

// The path prompt takes a DOS path, looked up as the guide says: against
// the current folder of the current drive, other drives only as DOS_DRIVES
// maps them, and no way above a drive's root.
TEST_F(InTmux, PathsAtThePromptAreDosPathsOfTheMappedDrives) {
    std::filesystem::create_directories(dir + "/tunes");
    std::filesystem::create_directories(dir + "/bin");
    std::filesystem::rename(dir + "/melodeck", dir + "/bin/melodeck");
    struct Case {
        std::string drives;
        const char* typed;
        bool found;
    };
    const Case cases[] = {
        // The start folder is in no mapped drive: C: starts at its root.
        {"C=" + dir + "/tunes;D=" + dir + "/bin", "D:\\MELODECK.EXE", true},
        {"C=" + dir + "/tunes;D=" + dir + "/bin", "d:melodeck", true},
        {"C=" + dir + "/tunes;D=" + dir + "/bin", "..\\BIN\\MELODECK", false},
        {"C=" + dir + "/tunes", "/bin/melodeck", false},
        // C: is the start folder itself: the copy is one folder down.
        {"C=" + dir, "BIN\\MELODECK.EXE", true},
        {"C=" + dir, "C:/bin/melodeck", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Run(Quote(Mdsetup()), "DOS_DRIVES=" + Quote(c.drives));
        ASSERT_TRUE(ScreenHas("MELODECK.EXE not found.  Press a key to enter full path"))
            << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(ScreenHas(">MELODECK.EXE")) << tmux.Screen();
        tmux.Keys("C-y");  // empties the field
        ASSERT_TRUE(WaitFor([&] {
            return tmux.Line(1).rfind(">", 0) == 0 && tmux.Line(1).size() == 1;
        })) << tmux.Screen();
        // A few keys at a time, as typed: the keyboard buffer holds 15.
        const std::string typed = c.typed;
        for (std::size_t at = 0; at < typed.size(); at += 8) {
            tmux.Keys("-l " + Quote(typed.substr(at, 8)));
            ASSERT_TRUE(ScreenHas(">" + typed.substr(0, at + 8))) << tmux.Screen();
        }
        tmux.Keys("Enter");
        if (c.found) {
            EXPECT_TRUE(ScreenHas("Melodeck Installation Program")) << tmux.Screen();
        } else {
            // Asked again: row 1 holds the message, not the typed path.
            EXPECT_TRUE(WaitFor([&] {
                return tmux.Line(1).rfind("MELODECK.EXE not found.  Press a key", 0) == 0;
            })) << tmux.Screen();
            EXPECT_EQ(tmux.Screen().find("Melodeck Installation Program"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace mdsetup_e2e
