// snapit2 and snapit3 on a real X server (Xvfb), driven with xdotool: the
// About box, the trigger keys from another program's window, the Save-as
// dialog, the GX2 file decoded by the gx2 tool, a second front end, an
// unsupported display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/x_display.h"
#include "tools/gx2/png_io.h"

namespace fs = std::filesystem;
using test_support::Quote;
using test_support::ReadText;
using test_support::WaitFor;

namespace {

// A program started in a folder, its output in a file there, its exit
// status kept for the test.
struct Child {
    pid_t pid = -1;
    int status = -1;
    std::string out;  // what it printed
    bool Exited() {
        if (pid < 0) return true;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        return false;
    }
    void End() {
        if (pid < 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
};

Child Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd, const std::string& out) {
    std::string line = "cd " + Quote(cwd) + " && exec";
    for (const std::string& a : argv) line += " " + Quote(a);
    line += " >>" + Quote(out) + " 2>&1";
    return Child{test_support::Spawn({"sh", "-c", line}, env), -1, out};
}

// The colours each driver draws with (Windows 3 VGA, Windows 2 16-colour).
const char* const kVga3[16] = {"000000", "800040", "008000", "808040", "404080", "804080",
                               "408080", "404040", "808080", "C00000", "00C000", "C0C040",
                               "0040C0", "C040C0", "40C0C0", "C0C0C0"};
const char* const kWin2[16] = {"000000", "800000", "008000", "808000", "000080", "800080",
                               "008080", "808080", "404040", "C04040", "40C040", "C0C040",
                               "4040C0", "C040C0", "40C0C0", "C0C0C0"};

class CaptureDesktop : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        int status = -1;
        test_support::Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null", &status);
        if (status != 0) return;
        x_ = new test_support::XDisplay;
        // The screen is the adapter's size: no scaling, so pixels compare exactly.
        if (!x_->Start("640x480x24")) {
            delete x_;
            x_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }
    void SetUp() override {
        if (!x_) GTEST_SKIP() << "needs Xvfb and xdotool";
        dir_ = std::make_unique<test_support::TempDir>("capture-e2e");
        work_ = dir_->path();
    }
    void TearDown() override {
        for (Child* c : {&painter_, &snapit_, &second_}) c->End();
    }
    std::string X(const std::string& xdotool_args) { return x_->Xdotool(xdotool_args); }
    // For a failure message: the titles of every visible window.
    std::string Shown() { return X("search --onlyvisible --name . getwindowname %@"); }
    bool Visible(const std::string& name) {
        return !X("search --onlyvisible --name " + Quote("^" + name + "$")).empty();
    }
    // Shown and holding the keyboard: keys sent now reach it.
    bool Focused(const std::string& name) {
        const std::string ids = X("search --onlyvisible --name " + Quote("^" + name + "$"));
        const std::string focus = test_support::Chomp(X("getwindowfocus -f"));
        return !focus.empty() && ("\n" + ids + "\n").find("\n" + focus + "\n") != std::string::npos;
    }
    void Paint(const char* const colours[16]) {
        std::vector<std::string> argv = {PAINT_PATH, work_ +
                                                         "/"
                                                         "keys"};
        for (int i = 0; i < 16; ++i) argv.push_back(colours[i]);
        painter_ = Start(argv, {"DISPLAY=" + x_->display()}, work_,
                         work_ +
                             "/"
                             "paint.out");
        ASSERT_TRUE(WaitFor([&] {
            return ReadText(work_ +
                            "/"
                            "paint.out")
                       .find("ready") != std::string::npos;
        })) << "the test window did not show";
    }
    Child Launch(const char* program, const std::vector<std::string>& env = {}) {
        std::vector<std::string> e = {"DISPLAY=" + x_->display()};
        e.insert(e.end(), env.begin(), env.end());
        return Start({program}, e, work_,
                     work_ + "/" + fs::path(program).filename().string() + ".out");
    }
    // The About box comes up first; Return closes it.
    void PastTheAboutBox(const char* module) {
        ASSERT_TRUE(WaitFor([&] { return Focused(module); })) << "no About box";
        X("key Return");
        ASSERT_TRUE(WaitFor([&] { return !Visible(module); })) << "the About box stayed";
        X("search --name '^capture_paint$' windowfocus --sync");
    }
    // Trigger, name, Return; the file once the gx2 tool decodes it.
    void Capture(const std::string& name, gx2::RgbPicture& picture, std::vector<uint8_t>& file,
                 bool with_cursor = false) {
        X("key ctrl+alt+KP_Subtract");
        ASSERT_TRUE(WaitFor([&] { return Focused("Zentrope Windows Capture"); })) << "no dialog";
        X("key ctrl+a BackSpace");
        X("type " + Quote(name));
        if (with_cursor) X("key Tab space");  // to "Capture with cursor", and tick it
        X("key Return");
        const std::string png = work_ +
                                "/"
                                "decoded.png";
        std::string error;
        ASSERT_TRUE(WaitFor([&] {
            if (Visible("Zentrope Windows Capture")) return false;
            // Done when the gx2 tool decodes the whole file.
            std::string stored = name;  // new DOS names are upper case
            for (char& ch : stored)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const std::string gx2 = work_ + "/" + stored + ".GX2";
            int status = -1;
            test_support::Shell(std::string(GX2_PATH) + " decode " + Quote(gx2) + " " + Quote(png) +
                                    " >/dev/null 2>&1",
                                &status);
            if (status != 0) return false;
            file = test_support::ReadBytes(gx2);
            return gx2::ReadPng(png, picture, error);
        })) << "no picture written: "
            << error;
    }
    static void ExpectBands(const gx2::RgbPicture& p, const char* const colours[16]) {
        ASSERT_EQ(p.width, 640);
        ASSERT_EQ(p.height, 480);
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const unsigned v =
                    static_cast<unsigned>(std::stoul(colours[x * 16 / 640], nullptr, 16));
                const uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
                if (px[0] != (v >> 16) || px[1] != ((v >> 8) & 0xFF) || px[2] != (v & 0xFF))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels that are not the bands (the dialog or the pointer left in?)";
    }
    static void ExpectPalette(const std::vector<uint8_t>& file, const char* const colours[16]) {
        ASSERT_GT(file.size(), 35u + 48u);
        const std::size_t at = file[4] + 2;  // header_length, then the image flags
        for (int i = 0; i < 16; ++i) {
            const unsigned v = static_cast<unsigned>(std::stoul(colours[i], nullptr, 16));
            EXPECT_EQ(file[at + i * 3], v >> 16) << "entry " << i;
            EXPECT_EQ(file[at + i * 3 + 1], (v >> 8) & 0xFF) << "entry " << i;
            EXPECT_EQ(file[at + i * 3 + 2], v & 0xFF) << "entry " << i;
        }
    }
    ::testing::AssertionResult ExitsWith(Child& c, int code) {
        auto failure = ::testing::AssertionFailure();
        if (!WaitFor([&] { return c.Exited(); })) {
            failure << "still running";
        } else if (!WIFEXITED(c.status)) {
            failure << "signal " << WTERMSIG(c.status);
        } else if (WEXITSTATUS(c.status) != code) {
            failure << "exit status " << WEXITSTATUS(c.status);
        } else {
            return ::testing::AssertionSuccess();
        }
        return failure << "; it printed:\n" << ReadText(c.out);
    }

    static inline test_support::XDisplay* x_ = nullptr;
    std::unique_ptr<test_support::TempDir> dir_;
    std::string work_;
    Child painter_, snapit_, second_;
};

TEST_F(CaptureDesktop, Snapit3CapturesTheScreenOfAnotherProgram) {
    Paint(kVga3);
    snapit_ = Launch(SNAPIT3_PATH);
    PastTheAboutBox("SNAPIT3");
    gx2::RgbPicture picture;
    std::vector<uint8_t> file;
    Capture("shot", picture, file);
    EXPECT_TRUE(test_support::Exists(work_ + "/"
                                             "SHOT.GX2"));
    ExpectBands(picture, kVga3);
    ExpectPalette(file, kVga3);
    // The key that completed the trigger never reached the test window.
    EXPECT_EQ(ReadText(work_ + "/"
                               "keys")
                  .find("KP_Subtract"),
              std::string::npos);

    // One front end per display.
    second_ = Launch(SNAPIT3_PATH);
    EXPECT_TRUE(WaitFor([&] { return Focused("Snapit already active."); }));
    X("key Return");
    EXPECT_TRUE(ExitsWith(second_, 0));
    // The first one still runs, and ends when it is told to.
    EXPECT_FALSE(snapit_.Exited());
    ::kill(snapit_.pid, SIGTERM);
    EXPECT_TRUE(ExitsWith(snapit_, 0));
}

TEST_F(CaptureDesktop, Snapit2WritesItsOwnPalette) {
    Paint(kWin2);
    snapit_ = Launch(SNAPIT2_PATH);
    PastTheAboutBox("SNAPIT2");
    gx2::RgbPicture picture;
    std::vector<uint8_t> file;
    Capture("two", picture, file);
    ExpectBands(picture, kWin2);
    ExpectPalette(file, kWin2);
}

TEST_F(CaptureDesktop, WithCursorThePointerIsInThePicture) {
    Paint(kVga3);
    snapit_ = Launch(SNAPIT3_PATH);
    PastTheAboutBox("SNAPIT3");
    X("mousemove 320 240");
    gx2::RgbPicture picture;
    std::vector<uint8_t> file;
    Capture("ptr", picture, file, true);
    ASSERT_EQ(picture.width, 640);
    // Only around the pointer does the picture differ from the bands.
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const unsigned v = static_cast<unsigned>(std::stoul(kVga3[x * 16 / 640], nullptr, 16));
            const uint8_t* px = &picture.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            if (px[0] == (v >> 16) && px[1] == ((v >> 8) & 0xFF) && px[2] == (v & 0xFF)) continue;
            const bool near = x >= 320 - 40 && x < 320 + 40 && y >= 240 - 40 && y < 240 + 40;
            ++(near ? inside : outside);
        }
    }
    EXPECT_GT(inside, 0) << "no pointer in the picture";
    EXPECT_EQ(outside, 0);
}

TEST_F(CaptureDesktop, AnUnsupportedDisplayIsSaidSo) {
    snapit_ = Launch(SNAPIT3_PATH, {"WIN16_DISPLAY=800x600x16"});
    ASSERT_TRUE(WaitFor([&] { return Focused("Snapit - ERROR!"); }))
        << "shown:\n"
        << Shown() << "snapit3 printed:\n"
        << ReadText(snapit_.out);
    X("key Return");
    EXPECT_TRUE(ExitsWith(snapit_, 0));
}

}  // namespace
