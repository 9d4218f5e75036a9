// The desktop through the desktop portal's Screenshot on a real session:
// headless sway in a bus of its own, xdg-desktop-portal with its wlroots
// backend (and the GTK one, without which it offers no Screenshot), against
// grim's screenshot of the same output.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    "479,479' -fill '#ffffff' -draw 'rectangle 480,0 639,239' PNG24:";

// In the session, as its user: PipeWire (the wlroots backend will not start
// without it), the bus told of the display, then the screenshot.
const char kShot[] =
    "#!/bin/sh\n"
    "cd \"$XDG_RUNTIME_DIR\"\n"
    "pipewire >pipewire.log 2>&1 &\n"
    "pw=$!\n"
    "n=0\n"
    "while [ ! -S pipewire-0 ] && [ $n -lt 300 ]; do sleep 0.05; n=$((n + 1)); done\n"
    "dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP\n"
    "\"$1\" \"$2\" >shot.log 2>&1\n"
    "echo $? >shot.status.new && mv shot.status.new shot.status\n"
    "kill $pw\n";

TEST(PortalScreenshot, TheDesktopIsWhatGrimSees) {
    const std::string cannot = test_support::WaylandSession::CannotRun();
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    for (const char* tool : {"grim", "convert", "compare", "dbus-run-session", "pipewire",
                             "dbus-update-activation-environment"})
        if (!test_support::Have(tool)) GTEST_SKIP() << "needs " << tool;
    for (const char* portal :
         {"/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-wlr",
          "/usr/libexec/xdg-desktop-portal-gtk"})
        if (!Exists(portal)) GTEST_SKIP() << "needs " << portal;

    test_support::TempDir shared("zen-portal-shot");
    chmod(shared.path().c_str(), 0755);
    const std::string stripes = shared / "stripes.png";
    ASSERT_EQ(Shell(std::string(kStripes) + Quote(stripes) + " 2>&1"), "");
    const std::string script = shared / "shot.sh";
    const std::string helper = shared / "portal_shot";
    ASSERT_TRUE(test_support::WriteText(script, kShot));
    ASSERT_EQ(Shell("cp " + Quote(PORTAL_SHOT_PATH) + " " + Quote(helper) + " && chmod a+rx " +
                    Quote(script) + " " + Quote(helper) + " " + Quote(stripes) + " 2>&1"),
              "");

    test_support::WaylandSession session;
    // The wlroots backend takes the screenshot; the portal offers it only
    // with an Access backend beside it, GTK's.
    session.WithSessionBus("sway:gnome");
    ASSERT_TRUE(session.Start("output * resolution 640x480 bg " + stripes +
                              " stretch\nseat * hide_cursor 1\n"))
        << session.why();
    // The background is drawn a moment after the output appears.
    ASSERT_TRUE(test_support::WaitFor([&] {
        return Shell(session.Env() + " grim -t ppm - | tail -c +16 | od -An -tx1 -N3 -j " +
                     std::to_string((10 * 640 + 10) * 3))
                   .find("ff 00 00") != std::string::npos;
    }));
    const std::string picture = session.Path("portal.ppm");
    Shell(session.Env() + " SWAYSOCK=$(ls " + Quote(session.runtime_dir()) +
          "/sway-ipc.*.sock) swaymsg " + Quote("exec " + script + " " + helper + " " + picture) +
          " 2>&1");
    const std::string status = session.Path("shot.status");
    ASSERT_TRUE(test_support::WaitFor([&] { return Exists(status); }))
        << test_support::ReadText(session.Path("shot.log"));
    ASSERT_EQ(test_support::ReadText(status), "0\n")
        << test_support::ReadText(session.Path("shot.log"));

    const std::string shot = shared / "grim.png";
    ASSERT_EQ(Shell(session.Env() + " grim " + Quote(shot) + " 2>&1"), "");
    EXPECT_EQ(Shell("compare -metric AE " + Quote(picture) + " " + Quote(shot) + " null: 2>&1"),
              "0");
    // The stripes, not a blank output both agree on.
    EXPECT_EQ(Shell("convert " + Quote(picture) +
                    " -format '%[pixel:p{10,10}] %[pixel:p{400,470}]' info:"),
              "srgb(255,0,0) srgb(32,64,192)");
}

}  // namespace
