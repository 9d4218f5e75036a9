// melodeck in a real kitty window under Xvfb, keys held and released with
// xdotool: what is played live is recorded with its lengths and plays back
// with the same pitches, as the speaker's WAV copy shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "tests/melodeck/e2e_support.h"

namespace melodeck_e2e {
namespace {

double Hz(int octave, int pitch) { return 440.0 * std::pow(2.0, (octave - 3) + (pitch - 10) / 12.0); }
double Ms(std::size_t samples, uint32_t rate) { return samples * 1000.0 / rate; }

class MelodeckInKitty : public ::testing::Test {
protected:
    void SetUp() override {
        if (Shell("for t in Xvfb kitty xdotool; do command -v $t; done | wc -l") != "3") GTEST_SKIP() << "needs Xvfb, kitty and xdotool";
        dir = MakeScratchDir();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(StartXvfb());
    }
    void TearDown() override {
        if (kitty_pid > 0) {
            kill(kitty_pid, SIGTERM);
            waitpid(kitty_pid, nullptr, 0);
        }
        if (xvfb_pid > 0) {
            kill(xvfb_pid, SIGTERM);
            waitpid(xvfb_pid, nullptr, 0);
        }
        RemoveTree(dir);
    }

    // Xvfb picks a free display and tells it on a pipe.
    bool StartXvfb() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        xvfb_pid = fork();
        if (xvfb_pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) return false;
        display = ":" + std::string(buf, static_cast<std::size_t>(n));
        while (!display.empty() && display.back() == '\n') display.pop_back();
        return true;
    }

    void StartKitty() {
        std::string suppressions = std::string(ZEN_MELODECK_TESTS) + "/lsan.supp";
        std::string run = "cd " + Quote(dir) + "; env LSAN_OPTIONS=suppressions=" + Quote(suppressions) +
                          " SDL_AUDIODRIVER=dummy SPEAKER_WAV=" + Quote(dir + "/speaker.wav") +
                          " " + Quote(Melodeck()) + "; echo $? > " + Quote(dir + "/exit");
        kitty_pid = fork();
        if (kitty_pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            std::string listen = "unix:" + dir + "/kitty.sock";
            execlp("kitty", "kitty", "--config", "NONE", "--class", "melodeck-e2e", "-o", "allow_remote_control=yes",
                   "--listen-on", listen.c_str(), "-o", "initial_window_width=90c", "-o", "initial_window_height=28c",
                   "-o", "remember_window_size=no", "sh", "-c", run.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    std::string X(const std::string& args) { return Shell("DISPLAY=" + display + " xdotool " + args + " 2>&1"); }
    std::string ScreenText() {
        return Shell("kitty @ --to " + Quote("unix:" + dir + "/kitty.sock") + " get-text 2>/dev/null");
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

    std::string dir, display;
    pid_t xvfb_pid = -1, kitty_pid = -1;
};

TEST_F(MelodeckInKitty, HeldKeysAreRecordedWithTheirLengthsAndPlayBack) {
    StartKitty();
    ASSERT_TRUE(ScreenHas("bytes free")) << ScreenText();
    std::string window = X("search --sync --class melodeck-e2e | head -1");
    X("windowfocus --sync " + window);
    Key("space");
    ASSERT_TRUE(ScreenHas("Press <End> to end the program")) << ScreenText();

    Key("Home");  // recording on
    usleep(150000);
    Hold("q", 300);  // C two octaves up: octave 5
    usleep(200000);
    Hold("w", 400);  // D
    usleep(100000);
    Key("Home");  // recording off
    usleep(100000);
    Key("Insert");  // plays about a second
    usleep(2500000);
    Key("End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    Key("Return");
    ASSERT_TRUE(ScreenHas("Save current tune?"));  // the recorded tune is not saved
    Key("n");
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir + "/exit").empty(); }, 30000));
    EXPECT_EQ(ReadText(dir + "/exit"), "0\n");

    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/speaker.wav", wav));
    std::vector<Segment> seg = Segments(wav);
    ASSERT_EQ(seg.size(), 4u) << "two notes live, two played back";
    const double want_hz[] = {Hz(5, 1), Hz(5, 3), Hz(5, 1), Hz(5, 3)};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(seg[i].hz, want_hz[i], want_hz[i] * 0.01) << "segment " << i;

    const uint32_t rate = wav.rate_hz;
    const double step_ms = 10;  // the clock's step
    for (int i = 0; i < 2; ++i) {
        double live = Ms(seg[i].length, rate);
        double played = Ms(seg[i + 2].length, rate);
        // Recorded lengths are whole clock steps, played exactly.
        EXPECT_NEAR(std::fmod(played + 0.5, step_ms), 0.5, 0.2) << "note " << i << " played " << played;
        EXPECT_NEAR(played, live, step_ms + 1) << "note " << i;
    }
    // The rest between the two notes is recorded too.
    double live_gap = Ms(seg[1].first - (seg[0].first + seg[0].length), rate);
    double played_gap = Ms(seg[3].first - (seg[2].first + seg[2].length), rate);
    EXPECT_NEAR(played_gap, live_gap, step_ms + 1);
    EXPECT_GT(live_gap, 100);
}

}  // namespace
}  // namespace melodeck_e2e
