// snapit2 and snapit3 from their command line, where no X server is needed:
// the standard options, a start without a display, and --trigger handing
// the trigger to the copy running on a Wayland display.
#include "snapit_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/wayland/trigger_socket.h"
#include "tests/support/pipe_child.h"
#include "tests/support/temp_dir.h"

namespace {

using frontend::Build;

// The program run as a child with these arguments, with no X display and
// the given Wayland display in the runtime folder.
test_support::PipeResult RunSnapit(Build build, std::vector<std::string> args,
                                   const std::string& runtime = "", const char* wayland = nullptr) {
    return test_support::RunOnPipes([&] {
        unsetenv("DISPLAY");
        unsetenv("WIN16_DISPLAY");
        setenv("XDG_RUNTIME_DIR", runtime.empty() ? "/tmp" : runtime.c_str(), 1);
        if (wayland)
            setenv("WAYLAND_DISPLAY", wayland, 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv;
        std::string name = build == Build::kSnapit3 ? "snapit3" : "snapit2";
        argv.push_back(name.data());
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        _exit(SnapitMain(build, static_cast<int>(args.size()) + 1, argv.data()));
    });
}

TEST(SnapitMain, CommandLinesThatNeedNoDesktop) {
    const struct {
        Build build;
        std::vector<std::string> args;
        int status;
        const char* out;  // what standard output begins with
        const char* err;  // found in standard error
    } cases[] = {
        {Build::kSnapit3, {"--help"}, 0, "usage: snapit3\n", ""},
        {Build::kSnapit2, {"--help"}, 0, "usage: snapit2\n", ""},
        {Build::kSnapit3, {"--version"}, 0, "snapit3 ", ""},
        {Build::kSnapit2, {"--bogus"}, 2, "", "usage: snapit2"},
        {Build::kSnapit3, {}, 1, "", "snapit3: cannot open the X display (DISPLAY is not set)"},
        {Build::kSnapit2,
         {"--trigger"},
         1,
         "",
         "snapit2: --trigger works on a Wayland desktop: WAYLAND_DISPLAY is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
        const auto r = RunSnapit(c.build, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_NE(RunSnapit(Build::kSnapit3, {"--help"}).out.find("`snapit3 --trigger`"),
              std::string::npos);
}

TEST(SnapitMain, TriggerReachesTheCopyRunningOnThisWaylandDisplay) {
    test_support::TempDir runtime("snapit-runtime");
    const std::string path = runtime / "snapit-wayland-7.socket";
    int fd = -1;
    std::string error;
    ASSERT_EQ(wayland::ListenForTriggers(path, fd, error), wayland::Listening::kListening) << error;
    for (Build build : {Build::kSnapit3, Build::kSnapit2}) {
        const auto r = RunSnapit(build, {"--trigger"}, runtime.path(), "wayland-7");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(wayland::TakeTrigger(fd));
    }
    // Another display's copy hears nothing.
    EXPECT_EQ(RunSnapit(Build::kSnapit3, {"--trigger"}, runtime.path(), "wayland-8").status, 1);
    EXPECT_FALSE(wayland::TakeTrigger(fd));
    wayland::StopListening(path, fd);
}

// On X the desktop keeps a trigger's last key from the application with the
// focus; which keys those are is the build's.
TEST(SnapitMain, TheKeysKeptFromTheApplication) {
    auto keys = [](Build build) {
        std::vector<std::string> out;
        for (const auto& k : SnapitDesktop(build).taken_keys) {
            out.push_back(std::string(k.ctrl ? "Ctrl+" : "") + (k.alt ? "Alt+" : "") +
                          (k.shift ? "Shift+" : "") + k.keysym);
        }
        return out;
    };
    EXPECT_EQ(keys(Build::kSnapit3),
              (std::vector<std::string>{"Ctrl+Alt+KP_Subtract", "Ctrl+Shift+BackSpace",
                                        "Ctrl+Shift+space"}));
    EXPECT_EQ(keys(Build::kSnapit2),
              (std::vector<std::string>{"Ctrl+Alt+KP_Subtract", "Ctrl+Shift+BackSpace"}));
    // One copy a display, whichever of the two: they share the selection and the socket.
    EXPECT_STREQ(SnapitDesktop(Build::kSnapit2).instance_atom,
                 SnapitDesktop(Build::kSnapit3).instance_atom);
    EXPECT_STREQ(SnapitDesktop(Build::kSnapit2).trigger_socket, "snapit");
    EXPECT_STREQ(SnapitDesktop(Build::kSnapit3).trigger_socket, "snapit");
}

}  // namespace
