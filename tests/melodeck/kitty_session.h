// melodeck in a real kitty window under an X server of its own, keys sent
// with xdotool, the window's text read back through kitty's remote control.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"

namespace melodeck_e2e {

using namespace test_support;

class MelodeckInKitty : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!Have("Xvfb") || !Have("kitty") || !Have("xdotool"))
            GTEST_SKIP() << "needs Xvfb, kitty and xdotool";
        // Kept as set when the last client goes (a keyboard layout too).
        ASSERT_TRUE(x.Start("1280x1024x24", kDeadlineMs, {"-noreset"}));
    }
    void TearDown() override { End(kitty_pid); }

    void StartKitty(const std::string& args = "") {
        std::string suppressions = std::string(ZEN_MELODECK_TESTS) + "/lsan.supp";
        // The shell outlives melodeck to write its exit status, so dir/exit appears only once the
        // program has ended, and tests can wait for it. args goes in unquoted, so the shell splits
        // it into words.
        std::string run =
            "cd " + Quote(dir) + "; env LSAN_OPTIONS=suppressions=" + Quote(suppressions) +
            " SDL_AUDIODRIVER=dummy SPEAKER_WAV=" + Quote(dir + "/speaker.wav") + " " +
            Quote(BuiltProgram("melodeck")) + " " + args + "; echo $? > " + Quote(dir + "/exit");
        kitty_pid = Spawn({"kitty", "--config", "NONE", "--class", "melodeck-e2e", "-o",
                           "allow_remote_control=yes", "--listen-on", "unix:" + dir + "/kitty.sock",
                           "-o", "initial_window_width=90c", "-o", "initial_window_height=28c",
                           "-o", "remember_window_size=no", "sh", "-c", run},
                          {"DISPLAY=" + x.display(), "LIBGL_ALWAYS_SOFTWARE=1"});
    }

    // Past the opening screen to the piano, with the window focused for xdotool.
    void OpenPiano(const std::string& args = "") {
        StartKitty(args);
        ASSERT_TRUE(ScreenHas("bytes free")) << ScreenText();
        // The search waits until the window exists. Focus must come before the first Key, because
        // xdotool sends keys to whichever window has it.
        std::string window = X("search --sync --class melodeck-e2e | head -1");
        X("windowfocus --sync " + window);
        Key("space");
        ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << ScreenText();
    }

    std::string X(const std::string& args) { return x.Xdotool(args); }
    // The X server's keyboard layout ("fr", "de"), for what starts after.
    bool SetLayout(const std::string& layout) {
        int status = -1;
        const std::string on = "DISPLAY=" + x.display() + " ";
        Shell(on + "setxkbmap -print -layout " + Quote(layout) + " | " + on + "xkbcomp -w0 - " +
                  x.display() + " >/dev/null 2>&1",
              &status);
        return status == 0;
    }
    // The window's text; with ansi, with its colours as escape sequences.
    std::string ScreenText(bool ansi = false) {
        return Shell("kitty @ --to " + Quote("unix:" + dir + "/kitty.sock") + " get-text" +
                     (ansi ? " --ansi" : "") + " 2>/dev/null");
    }
    bool ScreenHas(const std::string& text) {
        return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, 30000);
    }
    void Key(const std::string& name) { X("key " + name); }
    void Hold(const std::string& name, int ms) {
        X("keydown " + name);
        usleep(static_cast<useconds_t>(ms) * 1000);
        X("keyup " + name);
    }

    // dir is initialised from scratch, so scratch must stay declared before it.
    TempDir scratch{"melodeck-kitty"};
    const std::string dir = scratch.path();
    XDisplay x;
    pid_t kitty_pid = -1;
};

}  // namespace melodeck_e2e
