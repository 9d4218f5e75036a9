// The terminal backend in real terminals: keycheck and a probe program run
// in tmux (legacy keys, releases inferred) and in kitty under Xvfb (kitty
// protocol, releases reported), driven by send-keys and xdotool as a user
// would type. Waits poll for what should appear, with a generous limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/wav.h"
#include "tests/support/x_display.h"

namespace {

using namespace test_support;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) lines.push_back(line);
    return lines;
}

// The scan lines and the keystroke lines of a keycheck log, each in order.
// Between the two the order depends on when keycheck woke: a keystroke is
// queued after its interrupt, but may be read after a later one.
std::vector<std::string> OfKind(const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.compare(0, kind.size(), kind) == 0) out.push_back(l);
    return out;
}

void ExpectLog(const std::vector<std::string>& got, const std::vector<std::string>& want,
               const std::string& what) {
    EXPECT_EQ(got.size(), want.size()) << what;
    for (const char* kind : {"start", "scan", "keystroke"})
        EXPECT_EQ(OfKind(got, kind), OfKind(want, kind)) << what;
}

bool Contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

// The line settings a shell expects back: canonical input with echo.
void ExpectSaneStty(const std::string& stty) {
    EXPECT_TRUE(Contains(stty, " icanon")) << stty;
    EXPECT_FALSE(Contains(stty, "-icanon")) << stty;
    EXPECT_FALSE(Contains(stty, "-echo ")) << stty;
    EXPECT_FALSE(Contains(stty, "-isig")) << stty;
}

bool AltScreen(const Tmux& t) {
    return t.Query("#{alternate_on}") == "1";
}

// The program the pane's shell runs.
pid_t Program(const Tmux& t) {
    return static_cast<pid_t>(std::atoi(Shell("pgrep -P " + std::to_string(t.PanePid())).c_str()));
}

// sh -c: the program, then its exit status and the line settings it left.
std::string Script(const std::string& program, const TempDir& dir, const std::string& env = "") {
    return "sh -c " + Quote("echo before; " + env + " " + program + "; echo EXIT=$?; stty -a > " +
                            Quote(dir / "stty") + "; sleep 120");
}

std::string Keycheck(const TempDir& dir) {
    return std::string(KEYCHECK_PATH) + " --log " + Quote(dir / "log");
}

TEST(Tmux, ShowsTheScreenAndTakesKeys) {
    TempDir dir;
    Tmux t;
    ASSERT_TRUE(t.Start(Script(Keycheck(dir), dir, "env -u DISPLAY KEY_REPEAT_DELAY_MS=100")));
    ASSERT_TRUE(t.ScreenHas("KEYCHECK")) << t.Screen();
    EXPECT_TRUE(AltScreen(t));
    EXPECT_TRUE(Contains(t.Screen(), "reports no releases"));

    struct Step {
        const char* keys;
        std::vector<std::string> log;
    };
    const Step steps[] = {
        {"q", {"scan 10 press", "keystroke 71 10", "scan 90 release"}},
        {"Up", {"scan 48 press", "keystroke 00 48", "scan C8 release"}},
        {"F1", {"scan 3B press", "keystroke 00 3B", "scan BB release"}},
        {"F12", {"scan 58 press", "keystroke 00 86", "scan D8 release"}},
        {"NPage", {"scan 51 press", "keystroke 00 51", "scan D1 release"}},
        {"BSpace", {"scan 0E press", "keystroke 08 0E", "scan 8E release"}},
        {"C-a",
         {"scan 1D press", "scan 1E press", "keystroke 01 1E", "scan 9E release",
          "scan 9D release"}},
        {"M-x",
         {"scan 38 press", "scan 2D press", "keystroke 00 2D", "scan AD release",
          "scan B8 release"}},
        {"BTab",
         {"scan 2A press", "scan 0F press", "keystroke 00 0F", "scan 8F release",
          "scan AA release"}},
        {"-l \xc3\xa9", {"keystroke 82 00"}},
    };
    std::vector<std::string> want = {
        "start releases inferred",
        "start repeat delay 100 ms, rate 25/s, from the environment and the defaults"};
    bool first = true;
    for (const Step& s : steps) {
        t.Keys(s.keys);
        want.insert(want.end(), s.log.begin(), s.log.end());
        ASSERT_TRUE(WaitFor([&] { return Lines(ReadText(dir / "log")).size() >= want.size(); }))
            << s.keys;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ExpectLog(Lines(ReadText(dir / "log")), want, s.keys);
        if (first) {  // and on the screen
            EXPECT_TRUE(t.ScreenHas("scan 10  press    Q"));
            EXPECT_TRUE(t.ScreenHas("keystroke  ch 71  scan 10  'q'"));
            EXPECT_TRUE(t.ScreenHas("scan 90  release  Q"));
        }
        first = false;
    }
    EXPECT_TRUE(t.ScreenHas("keystroke  ch 82  scan 00"));
}

// The release inference goes by the keyboard settings of the X server the
// terminal runs on, as `xset q` shows them; what the user sets wins.
TEST(Tmux, RepeatTimingComesFromTheXServer) {
    XDisplay x;
    ASSERT_TRUE(x.Start("640x480x24", kDeadlineMs, {"-ardelay", "480", "-arinterval", "33"}));
    struct Row {
        std::string env, shown;
    };
    for (const Row& row :
         {Row{"", "Key repeat: delay 480 ms, rate 30/s, from the X server."},
          Row{"KEY_REPEAT_RATE=20",
              "Key repeat: delay 480 ms, rate 20/s, from the environment and the X server."},
          Row{"KEY_REPEAT_DELAY_MS=250 KEY_REPEAT_RATE=40",
              "Key repeat: delay 250 ms, rate 40/s, from the environment."}}) {
        TempDir dir;
        Tmux t;
        ASSERT_TRUE(
            t.Start(Script(KEYCHECK_PATH, dir, "env DISPLAY=" + x.display() + " " + row.env)));
        EXPECT_TRUE(t.ScreenHas(row.shown)) << row.env << "\n" << t.Screen();
    }
}

TEST(Tmux, EscTwiceQuitsAndGivesTheTerminalBack) {
    TempDir dir;
    Tmux t;
    ASSERT_TRUE(t.Start(Script(KEYCHECK_PATH, dir)));
    ASSERT_TRUE(t.ScreenHas("KEYCHECK"));
    t.Keys("Escape Escape");
    ASSERT_TRUE(t.ScreenHas("EXIT=0")) << t.Screen();
    EXPECT_FALSE(AltScreen(t));
    std::string screen = t.Screen();
    EXPECT_TRUE(Contains(screen, "before"));
    EXPECT_FALSE(Contains(screen, "KEYCHECK")) << "a normal end leaves no copy of the screen";
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir / "stty").empty(); }));
    ExpectSaneStty(ReadText(dir / "stty"));
}

// Each way a program can be ended from outside; the terminal comes back
// every time, and a failure leaves the last screen on the normal one.
TEST(Tmux, SignalsEndTheProgramAndRestoreTheTerminal) {
    struct Row {
        int sig;
        std::string exit;
    };
    for (const Row& row :
         {Row{SIGINT, "EXIT=255"}, Row{SIGTERM, "EXIT=143"}, Row{SIGHUP, "EXIT=129"}}) {
        TempDir dir;
        Tmux t;
        ASSERT_TRUE(t.Start(Script(KEYCHECK_PATH, dir)));
        ASSERT_TRUE(t.ScreenHas("KEYCHECK"));
        pid_t pid = Program(t);
        ASSERT_GT(pid, 0);
        kill(pid, row.sig);
        ASSERT_TRUE(t.ScreenHas(row.exit)) << row.sig << "\n" << t.Screen();
        EXPECT_FALSE(AltScreen(t)) << row.sig;
        EXPECT_TRUE(Contains(t.History(), "KEYCHECK")) << "the last screen stays after a break";
        ASSERT_TRUE(WaitFor([&] { return !ReadText(dir / "stty").empty(); }));
        ExpectSaneStty(ReadText(dir / "stty"));
    }
}

TEST(Tmux, SmallTerminalGetsAMessageAndAResizeRedraws) {
    TempDir dir;
    Tmux t;
    ASSERT_TRUE(t.Start(Script(KEYCHECK_PATH, dir)));
    ASSERT_TRUE(t.ScreenHas("KEYCHECK"));
    t.Resize(60, 20);
    ASSERT_TRUE(t.ScreenHas("at least 80 columns")) << t.Screen();
    EXPECT_TRUE(Contains(t.Screen(), "60 columns and 20 lines"));
    EXPECT_FALSE(Contains(t.Screen(), "KEYCHECK"));
    t.Resize(90, 30);
    ASSERT_TRUE(t.ScreenHas("KEYCHECK")) << t.Screen();
    EXPECT_TRUE(Contains(t.Screen(), "Esc twice quits"));
}

TEST(Tmux, StandardOutputWaitsForTheNormalScreen) {
    TempDir dir;
    Tmux t;
    ASSERT_TRUE(t.Start(Script(std::string(PROBE_PATH) + " stdout", dir)));
    ASSERT_TRUE(t.ScreenHas("PROBE STDOUT"));
    EXPECT_FALSE(Contains(t.Screen(), "written while"));
    t.Keys("x");
    ASSERT_TRUE(t.ScreenHas("EXIT=0"));
    std::string screen = t.Screen();
    EXPECT_TRUE(Contains(screen, "before\nwritten while the screen was up\nEXIT=0")) << screen;
}

TEST(Tmux, CrashIsReportedAndTheTerminalRestored) {
    TempDir dir;
    Tmux t;
    ASSERT_TRUE(t.Start(Script(std::string(PROBE_PATH) + " crash", dir)));
    // The handler restores the terminal, reports, then dies of the signal.
    ASSERT_TRUE(t.ScreenHas("EXIT=139")) << t.Screen();
    EXPECT_FALSE(AltScreen(t));
    std::string screen = t.History();
    EXPECT_TRUE(Contains(screen, "PROBE CRASH\nbefore the fault\n")) << screen;
    EXPECT_TRUE(Contains(screen, "terminal_probe: run-time error 216 at ")) << screen;
    EXPECT_TRUE(Contains(screen, "(segmentation fault)")) << screen;
    EXPECT_FALSE(Contains(screen, "at 0000:0000")) << "the fault address is known";
    EXPECT_FALSE(Contains(screen, "Critical Error")) << "no exit handler runs in a crash";
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir / "stty").empty(); }));
    ExpectSaneStty(ReadText(dir / "stty"));
}

// An exception that nothing catches ends the program as a run-time error:
// the exit handlers report it, the terminal comes back.
TEST(Tmux, UncaughtExceptionIsARunTimeError) {
    struct Row {
        const char* args;
        const char* exit;
        const char* report;
    };
    for (const Row& row : {Row{" throw memory", "EXIT=203", "Critical Error # 00CB AT 0000:0000"},
                           Row{" throw", "EXIT=217", "Critical Error # 00D9 AT 0000:0000"}}) {
        TempDir dir;
        Tmux t;
        ASSERT_TRUE(t.Start(Script(std::string(PROBE_PATH) + row.args, dir)));
        ASSERT_TRUE(t.ScreenHas(row.exit)) << row.args << "\n" << t.Screen();
        EXPECT_FALSE(AltScreen(t)) << row.args;
        std::string screen = t.History();
        EXPECT_TRUE(Contains(screen, "PROBE THROW")) << "the last screen stays\n" << screen;
        EXPECT_TRUE(Contains(screen, row.report)) << screen;
        ASSERT_TRUE(WaitFor([&] { return !ReadText(dir / "stty").empty(); }));
        ExpectSaneStty(ReadText(dir / "stty"));
    }
}

// An abort dies of its signal, with the terminal given back first.
TEST(Tmux, AbortRestoresTheTerminal) {
    TempDir dir;
    Tmux t;
    ASSERT_TRUE(t.Start(Script(std::string(PROBE_PATH) + " abort", dir)));
    ASSERT_TRUE(t.ScreenHas("EXIT=134")) << t.Screen();
    EXPECT_FALSE(AltScreen(t));
    EXPECT_TRUE(Contains(t.Screen(), "before\n")) << t.Screen();
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir / "stty").empty(); }));
    ExpectSaneStty(ReadText(dir / "stty"));
}

TEST(Tmux, DelaysKeepTheIdealTimeline) {
    TempDir dir;
    Tmux t;
    ASSERT_TRUE(t.Start(
        Script(std::string(PROBE_PATH) + " tones", dir, "SPEAKER_WAV=" + Quote(dir / "out.wav"))));
    ASSERT_TRUE(t.ScreenHas("EXIT=0")) << t.Screen();
    Wav wav;
    ReadWav(dir / "out.wav", wav);
    const std::vector<int16_t>& s = wav.samples;
    ASSERT_FALSE(s.empty());
    std::size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    std::size_t last = s.size();
    while (last > first && s[last - 1] == 0) --last;
    ASSERT_LT(first, last);
    // Edges of the square wave; the half period drops from ~54.5 samples
    // (440 Hz at 48 kHz) to ~27.3 (880 Hz) where the second tone begins.
    std::vector<std::size_t> edges;
    for (std::size_t i = first + 1; i < last; ++i)
        if (s[i] != s[i - 1]) edges.push_back(i);
    std::size_t change = 0;
    for (std::size_t i = 1; i + 1 < edges.size(); ++i)
        if (edges[i] - edges[i - 1] < 40 && edges[i + 1] - edges[i] < 40) {
            change = edges[i - 1];
            break;
        }
    ASSERT_GT(change, first);
    // 100 ms each at 48 kHz; the 10 ms of work inside the first does not
    // lengthen it. Within one half period of the lower tone.
    EXPECT_NEAR(static_cast<double>(change - first), 4800.0, 56.0);
    EXPECT_NEAR(static_cast<double>(last - change), 4800.0, 56.0);
}

// ---- kitty under Xvfb ---------------------------------------------------------------

TEST(Kitty, ReleasesArriveAsReleasesAndNothingLeaksOut) {
    if (!Have("kitty") || !Have("Xvfb") || !Have("xdotool"))
        GTEST_SKIP() << "kitty, Xvfb or xdotool missing";
    TempDir dir;
    XDisplay xvfb;
    ASSERT_TRUE(xvfb.Start()) << "Xvfb did not start";
    const std::string env_display = "DISPLAY=" + xvfb.display();

    std::string klass = "zen-e2e-" + std::to_string(getpid());
    std::string shell = std::string(KEYCHECK_PATH) + " --log " + Quote(dir / "log") +
                        "; echo $? > " + Quote(dir / "exit") +
                        "; stty raw -echo min 0 time 5; head -c 200 > " + Quote(dir / "left") +
                        "; echo > " + Quote(dir / "read");
    // Under X, SDL's audio start goes through libdbus, which keeps a buffer
    // to the end; the leak checker of a sanitizer build is told so.
    std::ofstream(dir / "lsan.supp") << "leak:libdbus-1.so\n";
    // Big enough for the screen: behind the too-small message keys are dropped.
    pid_t kitty = Spawn({"kitty", "--config", "NONE", "-o", "initial_window_width=90c", "-o",
                         "initial_window_height=28c", "--class", klass, "sh", "-c", shell},
                        {env_display, "LIBGL_ALWAYS_SOFTWARE=1",
                         "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp")});
    const std::string x = env_display + " ";
    std::string window =
        Shell(x + "timeout 20 xdotool search --sync --class " + klass + " | head -1");
    bool ok = !window.empty();
    EXPECT_TRUE(ok) << "no kitty window";
    if (ok) {
        Shell(x + "xdotool windowfocus --sync " + window);
        ok = WaitFor([&] { return Contains(ReadText(dir / "log"), "start releases"); });
        EXPECT_TRUE(ok) << "keycheck did not start";
    }
    if (ok) {
        EXPECT_EQ(Lines(ReadText(dir / "log")),
                  std::vector<std::string>{"start releases reported"});
        Shell(x + "xdotool keydown q");
        Shell(x + "xdotool keyup q");
        Shell(x + "xdotool keydown shift keydown a keyup a keyup shift");
        std::vector<std::string> want = {
            "start releases reported", "scan 10 press",   "keystroke 71 10",
            "scan 90 release",         "scan 2A press",   "scan 1E press",
            "keystroke 41 1E",         "scan 9E release", "scan AA release"};
        WaitFor([&] { return Lines(ReadText(dir / "log")).size() >= want.size(); });
        ExpectLog(Lines(ReadText(dir / "log")), want, "kitty");
        Shell(x + "xdotool key Escape key Escape");
        EXPECT_TRUE(WaitFor([&] { return ReadText(dir / "exit") == "0\n"; }))
            << ReadText(dir / "exit");
        // The shell reads raw for half a second after the program: no
        // release or reply of ours may reach it.
        EXPECT_TRUE(WaitFor([&] { return access((dir / "left").c_str(), F_OK) == 0; }));
        // Until the read ends: half a second without input.
        EXPECT_TRUE(WaitFor([&] { return Exists(dir / "read"); }));
        EXPECT_EQ(ReadText(dir / "left"), "");
    }
    End(kitty);
}

}  // namespace
