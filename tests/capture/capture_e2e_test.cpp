// snapit2 and snapit3 on a real X server (Xvfb), driven with xdotool: the
// About box, the trigger keys from another program's window, the Save-as
// dialog, the GX2 file decoded by the gx2 tool, a second front end, an
// unsupported display; and under a real window manager (openbox): the
// icon's menu, the keys released in every order, the dialog over the About
// box, a minimised dialog.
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
#include <map>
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

// After GoogleTest: Xlib defines None, a name GoogleTest uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    // Does not block. The call that finds the process ended stores its status and clears pid;
    // later calls return true at once and leave the status as it was.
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
// The position in the table is both the band on the screen and the palette entry in the file. A
// file written with the other driver's palette already fails at entry 1: 800000 here, 800040
// above.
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
    bool Focused(const std::string& name) { return FocusedBy("--name " + Quote("^" + name + "$")); }
    // The same for the windows an xdotool search finds ("--class SNAPIT3").
    bool FocusedBy(const std::string& search) {
        const std::string ids = X("search --onlyvisible " + search);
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
        })) << "the test window did not show: "
            << (painter_.Exited() ? "it ended" : "running") << "; shown:\n"
            << Shown();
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
    // A box of its own, with no caption.
    EXPECT_TRUE(WaitFor([&] { return FocusedBy("--class SNAPIT3"); })) << Shown();
    EXPECT_EQ(test_support::Chomp(X("getwindowfocus getwindowname")), "");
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
    // Puts the pointer in the middle of the screen, where the box tested below lies wholly inside
    // the picture.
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
            // The box is 80 by 80 pixels: x from 280 to 359, y from 200 to 279. A difference
            // inside proves that the pointer was drawn; one outside would mean that something
            // else, such as the dialog, was captured too.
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

// Under openbox, started for these tests: the Debian window manager that
// iconifies, places, stacks and focuses windows as desktops do.
class UnderOpenbox : public CaptureDesktop {
   protected:
    static void SetUpTestSuite() {
        CaptureDesktop::SetUpTestSuite();
        if (!x_ || !test_support::Have("openbox") || !test_support::Have("xprop")) return;
        // Debian's settings, without the animation of minimising: while it
        // runs openbox holds the pointer, and a click is lost.
        config_ = new test_support::TempDir("openbox");
        const std::string rc = config_->path() + "/rc.xml";
        test_support::Shell(
            "sed 's|<animateIconify>yes<|<animateIconify>no<|' "
            "/etc/xdg/openbox/rc.xml >" +
            Quote(rc));
        std::vector<std::string> argv = {"openbox", "--sm-disable"};
        if (ReadText(rc).find("<animateIconify>no<") != std::string::npos) {
            argv.push_back("--config-file");
            argv.push_back(rc);
        }
        openbox_ = test_support::Spawn(argv, {"DISPLAY=" + x_->display()});
        // Its desktop's work area is set once its start-up is over.
        const bool managed = WaitFor([&] {
            return test_support::Shell("DISPLAY=" + x_->display() +
                                       " xprop -root _NET_WORKAREA 2>&1")
                       .find(" = ") != std::string::npos;
        });
        if (!managed) test_support::End(openbox_);
    }
    static void TearDownTestSuite() {
        test_support::End(openbox_);
        delete config_;
        config_ = nullptr;
        CaptureDesktop::TearDownTestSuite();
    }
    void SetUp() override {
        CaptureDesktop::SetUp();
        if (openbox_ <= 0) GTEST_SKIP() << "needs openbox and xprop";
    }
    // The first of the windows of that name, as xdotool numbers them.
    std::string WindowId(const std::string& name) {
        std::istringstream ids(X("search --name " + Quote("^" + name + "$")));
        std::string id;
        ids >> id;
        return id;
    }
    // Activating the icon (as the window list does) opens its menu.
    void OpenTheMenu() {
        X("windowactivate " + WindowId("Snapit"));
        ASSERT_TRUE(WaitFor([&] { return Focused("Snapit menu"); })) << Shown();
    }
    // Cancel, reached with Tab from the name field.
    void CancelTheDialog() {
        X("key Tab Tab Tab space");
        ASSERT_TRUE(WaitFor([&] { return !Visible("Zentrope Windows Capture"); }));
    }
    bool DialogUp() { return Visible("Zentrope Windows Capture"); }
    // A name typed at the dialog as it opens; true once the file is written.
    bool TypedAndWritten(const std::string& name, const std::string& file) {
        if (!WaitFor([&] { return Focused("Zentrope Windows Capture"); })) return false;
        X("type " + Quote(name));
        X("key Return");
        // Written when the gx2 tool decodes all of it.
        return WaitFor([&] {
            if (DialogUp()) return false;
            int status = -1;
            test_support::Shell(std::string(GX2_PATH) + " decode " + Quote(work_ + "/" + file) +
                                    " " + Quote(work_ + "/written.png") + " >/dev/null 2>&1",
                                &status);
            return status == 0;
        });
    }

    static inline pid_t openbox_ = -1;
    static inline test_support::TempDir* config_ = nullptr;
};

TEST_F(UnderOpenbox, TheIconsMenuNeverHoldsTheTriggers) {
    Paint(kVga3);
    snapit_ = Launch(SNAPIT3_PATH);
    PastTheAboutBox("SNAPIT3");
    // Escape closes the menu; the trigger works after it.
    OpenTheMenu();
    X("key Escape");
    ASSERT_TRUE(WaitFor([&] { return !Visible("Snapit menu"); })) << "Escape left the menu open";
    X("key ctrl+alt+KP_Subtract");
    ASSERT_TRUE(WaitFor([&] { return Focused("Zentrope Windows Capture"); })) << Shown();
    CancelTheDialog();
    // A click outside closes it too.
    OpenTheMenu();
    X("mousemove 600 460 click 1");
    ASSERT_TRUE(WaitFor([&] { return !Visible("Snapit menu"); })) << "a click outside left it";
    // A trigger while it is open closes it and gives a dialog that works;
    // the name typed at once replaces the proposed one.
    OpenTheMenu();
    X("key ctrl+alt+KP_Subtract");
    EXPECT_TRUE(TypedAndWritten("menu", "MENU.GX2")) << Shown();
    EXPECT_FALSE(Visible("Snapit menu"));
    EXPECT_FALSE(test_support::Exists(work_ + "/UNTITLED.GX2"));
    // The program still answers: its menu's Close ends it.
    OpenTheMenu();
    X("key Down Return");  // past the greyed Restore: Close
    EXPECT_TRUE(ExitsWith(snapit_, 0));
}

// The releases of a trigger come while the completing key is grabbed:
// none may be lost, whatever the order, or a later Ctrl+Shift alone opens
// the dialog again.
TEST_F(UnderOpenbox, NoKeyStaysDownAfterATrigger) {
    Paint(kVga3);
    snapit_ = Launch(SNAPIT3_PATH);
    PastTheAboutBox("SNAPIT3");
    const struct {
        const char* press;
        const char* release;
        const char* opens;  // the window the combination opens
    } orders[] = {
        {"ctrl shift BackSpace", "BackSpace shift ctrl", "Zentrope Windows Capture"},
        {"ctrl shift BackSpace", "shift BackSpace ctrl", "Zentrope Windows Capture"},
        {"ctrl shift BackSpace", "ctrl shift BackSpace", "Zentrope Windows Capture"},
        {"ctrl shift space", "space shift ctrl", "Dedication"},
        {"ctrl shift space", "shift ctrl space", "Dedication"},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(std::string(o.press) + " up: " + o.release);
        X("search --name '^capture_paint$' windowfocus --sync");
        std::istringstream press(o.press), release(o.release);
        std::string key, keys;
        while (press >> key) keys += " keydown " + key;
        X(keys.substr(1));
        ASSERT_TRUE(WaitFor([&] { return Focused(o.opens); })) << Shown();
        keys.clear();
        while (release >> key) keys += " keyup " + key;
        X(keys.substr(1));
        if (std::string(o.opens) == "Dedication") {
            X("key Return");
            ASSERT_TRUE(WaitFor([&] { return !Visible("Dedication"); }));
        } else {
            CancelTheDialog();
        }
        X("search --name '^capture_paint$' windowfocus --sync");
        X("keydown ctrl keydown shift keyup shift keyup ctrl");
        // Ctrl+Alt+keypad minus works at once, and Ctrl+Shift did nothing.
        X("key ctrl+alt+KP_Subtract");
        ASSERT_TRUE(WaitFor([&] { return Focused("Zentrope Windows Capture"); })) << Shown();
        EXPECT_FALSE(Visible("Dedication"));
        CancelTheDialog();
        EXPECT_FALSE(DialogUp()) << "a second dialog came after Ctrl+Shift alone";
    }
}

// The dialog over snapit's own About box: the box is drawn again before
// the screen is read, so the picture is the screen without the dialog,
// pixel for pixel as the server shows it afterwards.
TEST_F(UnderOpenbox, TheDialogIsNotInAPictureOfTheAboutBox) {
    Paint(kVga3);
    snapit_ = Launch(SNAPIT3_PATH);
    ASSERT_TRUE(WaitFor([&] { return Focused("SNAPIT3"); })) << "no About box";
    X("key ctrl+alt+KP_Subtract");
    ASSERT_TRUE(WaitFor([&] { return Focused("Zentrope Windows Capture"); })) << Shown();
    // The dialog covers part of the box.
    auto geometry = [&](const std::string& name) {
        std::istringstream out(X("search --onlyvisible --name " + Quote("^" + name + "$") +
                                 " getwindowgeometry --shell"));
        std::map<std::string, int> g;
        for (std::string line; std::getline(out, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        return g;
    };
    auto dialog = geometry("Zentrope Windows Capture"), about = geometry("SNAPIT3");
    ASSERT_LT(dialog["X"], about["X"] + about["WIDTH"]);
    ASSERT_LT(about["X"], dialog["X"] + dialog["WIDTH"]);
    ASSERT_LT(dialog["Y"], about["Y"] + about["HEIGHT"]);
    ASSERT_LT(about["Y"], dialog["Y"] + dialog["HEIGHT"]);
    ASSERT_TRUE(TypedAndWritten("about", "ABOUT.GX2"));
    ASSERT_TRUE(Visible("SNAPIT3"));  // the box is still up
    const std::string png = work_ + "/about.png";
    int status = -1;
    test_support::Shell(std::string(GX2_PATH) + " decode " + Quote(work_ + "/ABOUT.GX2") + " " +
                            Quote(png) + " >/dev/null 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    gx2::RgbPicture picture;
    std::string error;
    ASSERT_TRUE(gx2::ReadPng(png, picture, error)) << error;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // The screen now, each pixel as the nearest of the driver's colours.
    Display* d = XOpenDisplay(x_->display().c_str());
    ASSERT_NE(d, nullptr);
    XImage* shot = XGetImage(d, DefaultRootWindow(d), 0, 0, 640, 480, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const unsigned long v = XGetPixel(shot, x, y);
            const long r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            long best = -1;
            unsigned want = 0;
            for (const char* c : kVga3) {
                const unsigned cv = static_cast<unsigned>(std::stoul(c, nullptr, 16));
                const long dr = r - (cv >> 16), dg = g - ((cv >> 8) & 0xFF), db = b - (cv & 0xFF);
                const long dist = dr * dr + dg * dg + db * db;
                if (best < 0 || dist < best) {
                    best = dist;
                    want = cv;
                }
            }
            const uint8_t* px = &picture.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            if (px[0] == (want >> 16) && px[1] == ((want >> 8) & 0xFF) && px[2] == (want & 0xFF))
                continue;
            const bool in_dialog = x >= dialog["X"] && x < dialog["X"] + dialog["WIDTH"] &&
                                   y >= dialog["Y"] && y < dialog["Y"] + dialog["HEIGHT"];
            ++(in_dialog ? inside : outside);
        }
    }
    XDestroyImage(shot);
    XCloseDisplay(d);
    EXPECT_EQ(inside, 0) << "pixels of the dialog in the picture";
    EXPECT_EQ(outside, 0);
}

// The window manager offers to minimise any window; the dialog comes back
// at once, still holding the keyboard, and the capture goes on.
TEST_F(UnderOpenbox, AMinimisedDialogComesBack) {
    Paint(kVga3);
    snapit_ = Launch(SNAPIT3_PATH);
    PastTheAboutBox("SNAPIT3");
    X("key ctrl+alt+KP_Subtract");
    ASSERT_TRUE(WaitFor([&] { return Focused("Zentrope Windows Capture"); })) << Shown();
    // Watched from a connection of the test's own, so that the minimise is
    // seen to happen, however soon the dialog is back.
    Display* d = XOpenDisplay(x_->display().c_str());
    ASSERT_NE(d, nullptr);
    const Window dialog = std::stoul(WindowId("Zentrope Windows Capture"));
    XSelectInput(d, dialog, StructureNotifyMask);
    XSync(d, False);
    X("windowminimize " + std::to_string(dialog));
    bool unmapped = false;
    EXPECT_TRUE(WaitFor([&] {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == UnmapNotify) unmapped = true;
        }
        return unmapped;
    })) << "the window manager did not minimise it";
    XCloseDisplay(d);
    EXPECT_TRUE(TypedAndWritten("back", "BACK.GX2")) << Shown();
}

}  // namespace
