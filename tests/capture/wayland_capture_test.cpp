// snapit3 on a Wayland desktop (headless sway): the compositor's key
// binding runs `snapit3 --trigger`, the Save-as dialog comes up through
// XWayland, and the picture is the output as grim sees it, reduced to the
// adapter by the same rules (gx2 encode), byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_session.h"

namespace {

using test_support::Exists;
using test_support::Quote;
using test_support::Shell;

const char kStripes[] =
    "convert -size 640x480 xc:'#000000' -fill '#ff0000' -draw 'rectangle 0,0 159,479' "
    "-fill '#00ff80' -draw 'rectangle 160,0 319,479' -fill '#2040c0' -draw 'rectangle 320,0 "
    "479,479' "
    "-fill '#ffffff' -draw 'rectangle 480,0 639,239' PNG24:";

// The focused window's name and how many windows there are, from sway.
const char kWindows[] =
    "import json, sys\n"
    "def walk(n):\n"
    "    yield n\n"
    "    for c in n.get('nodes', []) + n.get('floating_nodes', []):\n"
    "        yield from walk(c)\n"
    "nodes = [n for n in walk(json.load(sys.stdin)) if n.get('shell')]\n"
    "focused = [n.get('name') or '' for n in nodes if n.get('focused')]\n"
    "print(len(nodes), focused[0] if focused else '')\n";

class WaylandCapture : public ::testing::Test {
   protected:
    void SetUp() override {
        const std::string cannot = test_support::WaylandSession::CannotRun();
        if (!cannot.empty()) GTEST_SKIP() << cannot;
        for (const char* tool : {"grim", "wtype", "swaymsg", "convert", "Xwayland", "xdotool"})
            if (!test_support::Have(tool)) GTEST_SKIP() << "needs " << tool;
        // The compositor's user runs the front end: a copy of it and its
        // libraries where that user may read them, a folder it may write.
        chmod(shared_.path().c_str(), 0755);
        program_ = shared_.Folder("bin");
        out_ = shared_.Folder("out");
        chmod(out_.c_str(), 0777);
        ASSERT_EQ(Shell("cp " + Quote(SNAPIT3_PATH) + " " + Quote(program_) + " && cp " +
                        Quote(LIBRARY_DIR) + "/*.so " + Quote(program_) + " && chmod -R a+rX " +
                        Quote(program_) + " 2>&1"),
                  "");
        const std::string stripes = shared_ / "stripes.png";
        ASSERT_EQ(Shell(std::string(kStripes) + Quote(stripes) + " 2>&1"), "");
        chmod(stripes.c_str(), 0644);
        const std::string config = "output * resolution 640x480 bg " + stripes +
                                   " stretch\n"
                                   "seat * hide_cursor 1\n"
                                   "default_border none\ndefault_floating_border none\n"
                                   "xwayland enable\n"
                                   "bindsym Ctrl+Mod1+KP_Subtract exec " +
                                   Snapit("--trigger") + "\n";
        ASSERT_TRUE(session_.Start(config)) << session_.why();
    }

    std::string Snapit(const std::string& args) const {
        return "env LD_LIBRARY_PATH=" + program_ + " " + program_ + "/snapit3 " + args;
    }
    std::string Sway(const std::string& args) const {
        return Shell(session_.Env() + " SWAYSOCK=$(ls " + Quote(session_.runtime_dir()) +
                     "/sway-ipc.*.sock) swaymsg " + args + " 2>&1");
    }
    // "N NAME": the number of X windows and the focused one's name.
    std::string Windows() const {
        return Shell(session_.Env() + " SWAYSOCK=$(ls " + Quote(session_.runtime_dir()) +
                     "/sway-ipc.*.sock) swaymsg -r -t get_tree | python3 -c " + Quote(kWindows));
    }
    bool WaitForWindows(const std::string& want, std::string& seen) const {
        return test_support::WaitFor([&] { return (seen = Windows()) == want; });
    }
    // Keys through the compositor (its bindings), from a virtual keyboard.
    std::string Keys(const std::string& args) const {
        return Shell(session_.Env() + " wtype " + args + " 2>&1");
    }
    // Keys typed into the focused X window, through XWayland (a new
    // virtual keyboard for each wtype can cost an X client its first keys),
    // run in the compositor's session, one command after the other.
    void XKeys(const std::string& args) const {
        const std::string done = session_.Path("xkeys.done");
        std::remove(done.c_str());
        // sway's own commands are split at ';': one quoted shell line.
        Sway(Quote("exec \"xdotool " + args + " && touch " + done + "\""));
        test_support::WaitFor([&] { return Exists(done); });
    }
    // Starts a front end in the output folder, as the compositor's user.
    void StartFrontEnd(const std::string& log) const {
        Sway(Quote("exec cd " + out_ + " && " + Snapit("") + " >" + log + " 2>&1"));
    }

    test_support::TempDir shared_{"zen-wayland-capture"};
    std::string program_, out_;
    test_support::WaylandSession session_;
};

TEST_F(WaylandCapture, TheBoundKeySavesTheOutputAsGrimSeesIt) {
    StartFrontEnd(out_ + "/first.log");
    const std::string display = session_.display().substr(session_.display().rfind('/') + 1);
    const std::string socket = session_.Path("snapit-" + display + ".socket");
    std::string seen;
    // The front end's windows are up (its About box) and it listens.
    int windows = 0;
    ASSERT_TRUE(test_support::WaitFor([&] {
        seen = Windows();
        windows = std::atoi(seen.c_str());
        return windows > 0 && seen.find("SNAPIT3") != std::string::npos && Exists(socket);
    })) << seen
        << test_support::ReadText(out_ + "/first.log");
    const std::string more = std::to_string(windows + 1) + " ";
    const std::string as_before = std::to_string(windows) + " ";

    // A second front end on the same display says so in a box and ends.
    StartFrontEnd(out_ + "/second.log");
    ASSERT_TRUE(test_support::WaitFor([&] { return (seen = Windows()).rfind(more, 0) == 0; }))
        << seen;
    XKeys("key Return");
    ASSERT_TRUE(test_support::WaitFor([&] { return (seen = Windows()).rfind(as_before, 0) == 0; }))
        << seen;

    // The compositor's binding runs snapit3 --trigger: the dialog opens.
    Keys("-M ctrl -M alt -k KP_Subtract -m alt -m ctrl");
    ASSERT_TRUE(WaitForWindows(more + "Zentrope Windows Capture", seen))
        << seen << test_support::ReadText(out_ + "/first.log");
    XKeys("type --delay 20 shot1");
    XKeys("key Return");
    const std::string picture = out_ + "/SHOT1.GX2";
    ASSERT_TRUE(test_support::WaitFor([&] {
        return Exists(picture) && (seen = Windows()).rfind(as_before, 0) == 0;
    })) << seen
        << test_support::ReadText(out_ + "/first.log");

    // The same output through grim, reduced by the same rules.
    const std::string shot = shared_ / "grim.png";
    const std::string reference = shared_ / "REF.GX2";
    ASSERT_EQ(Shell(session_.Env() + " grim " + Quote(shot) + " 2>&1"), "");
    ASSERT_EQ(Shell(Quote(GX2_PATH) + " encode --mode 14 " + Quote(shot) + " " + Quote(reference) +
                    " 2>&1"),
              "");
    const std::string want = test_support::ReadText(reference);
    const std::string got = test_support::ReadText(picture);
    ASSERT_GT(want.size(), 100u);
    EXPECT_TRUE(got == want) << "capture of " << got.size() << " bytes, grim's " << want.size();
    // The stripes are there, not a blank screen both agree on.
    const std::string png = shared_ / "shot1.png";
    ASSERT_EQ(Shell(Quote(GX2_PATH) + " decode " + Quote(picture) + " " + Quote(png) + " 2>&1"),
              "");
    EXPECT_EQ(
        Shell("convert " + Quote(png) + " -format '%[pixel:p{10,10}] %[pixel:p{400,470}]' info:"),
        "srgb(192,0,0) srgb(0,64,192)");
}

TEST(WaylandTrigger, WithoutAFrontEndItSaysSoAndFails) {
    test_support::TempDir runtime("zen-wayland-trigger");
    int status = -1;
    const std::string said =
        Shell("XDG_RUNTIME_DIR=" + Quote(runtime.path()) + " WAYLAND_DISPLAY=wayland-9 " +
                  Quote(SNAPIT3_PATH) + " --trigger 2>&1",
              &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, "snapit3: no front end is running on this display");
    const std::string outside =
        Shell("env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + Quote(runtime.path()) + " " +
                  Quote(SNAPIT3_PATH) + " --trigger 2>&1",
              &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(outside, "snapit3: --trigger works on a Wayland desktop: WAYLAND_DISPLAY is not set");
}

}  // namespace
