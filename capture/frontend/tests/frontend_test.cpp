/*
 * Runs the front end's WinMain from start to finish on the virtual Windows desktop and checks what
 * the user and the capture library would see. A test hands its steps to Script and then calls
 * RunFrontEnd, which installs the desktop, queues those steps, resets the library's state and runs
 * the program for one build. Results are read afterwards from the desktop's log, snapshots and
 * opened dialogs, and from the library's own globals. The build and the room for procedure
 * instances travel through globals, because the library's entry point is called by the system and
 * is given only an instance.
 */
#include "capture/frontend/frontend.h"

#include <gtest/gtest.h>

#include <functional>

#include "capture/library/exports.h"
#include "capture/library/library.h"
#include "capture/library/palette.h"
#include "platform/backends/virtual_win16/virtual_win16.h"
#include "platform/win16/backend.h"

namespace {

using frontend::Build;

// Near misses matter as much as hits here: 640x350 gives row 2 with 3 planes and 8 colours but row
// 3 with 4 planes and 16 colours, and one value that fits no row gives -1.
TEST(VideoSystems, TheFirstRowWithAllFiveValues) {
    const struct {
        int h, v, bits, planes, colours;
        int row;
    } cases[] = {
        {640, 480, 1, 4, 16, 6},  // a Windows 3 VGA driver
        {640, 350, 1, 3, 8, 2},   // row 2, not row 3
        {640, 350, 1, 4, 16, 3},  {640, 450, 1, 4, 16, 7},
        {640, 200, 1, 3, 8, 0},   {720, 348, 1, 1, 2, 10},
        {640, 400, 1, 1, 2, 11},  {640, 480, 1, 1, 2, 8},
        {800, 600, 1, 4, 16, -1}, {640, 480, 8, 1, 256, -1},
        {640, 480, 1, 4, 8, -1},  // 8 colours need 3 planes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frontend::FindVideoSystem(c.h, c.v, c.bits, c.planes, c.colours), c.row)
            << c.h << "x" << c.v << " " << c.planes << " planes " << c.colours << " colours";
    }
    // Row 6 is the one the tests below rely on: its id 14 and its name must turn up in the library
    // and in both dialogs.
    EXPECT_EQ(frontend::kVideoSystems[6].video_mode_id, 14);
    EXPECT_STREQ(frontend::kVideoSystems[6].name, "VGA - 640x480 16 Color");
}

// Set by RunFrontEnd before the program starts and read by LibraryEntry when the library is
// loaded.
Build g_build = Build::kSnapit3;

// The procedure instances the system can make once the program starts.
int g_instance_room = 256;

// The room must be set before LibMain runs, since a room of 0 is how StartUpFailures makes the
// library's start fail.
win16::BOOL LibraryEntry(win16::HINSTANCE instance) {
    win16::SetProcInstanceRoom(g_instance_room);
    return capture::LibMain(instance, g_build == Build::kSnapit3 ? capture::Build::kKest3Dll
                                                                 : capture::Build::kKestDll);
}

// Runs the front end on the scripted desktop until its script ends.
// The script is given after the desktop is installed.
std::function<void()> g_script;
// The steps serve the next RunFrontEnd only, which empties g_script after queueing them, so each
// run needs its own call.
void Script(std::function<void()> script) {
    g_script = std::move(script);
}

// Returns the program's exit code. The library's state is process-wide, so it is reset on each
// run; otherwise the mode, hook or palette of an earlier run could satisfy a later check.
int RunFrontEnd(Build build, bool previous, const vwin::Caps& caps = {}) {
    g_build = build;
    // The entry is added once per process; it looks up g_build at the time of the call, so one
    // registration serves both builds.
    static bool registered = false;
    if (!registered) win16::AddLibraryEntry("KEST", LibraryEntry);
    registered = true;
    vwin::Install(frontend::ModuleOf(build));
    vwin::SetCaps(caps);
    if (g_script) g_script();
    g_script = nullptr;
    capture::ResetLibrary();
    capture::ResetPalettes();
    frontend::Prepare(build);
    return win16::RunProgram(frontend::ModuleOf(build), frontend::WinMain, vwin::Backend(),
                             previous);
}

TEST(FrontEnd, StartsShowsTheAboutBoxAndStaysAnIconUntilClosed) {
    for (Build build : {Build::kSnapit3, Build::kSnapit2}) {
        SCOPED_TRACE(build == Build::kSnapit3 ? "SNAPIT3" : "SNAPIT2");
        Script([] {
            vwin::Escape();  // the About box ignores it
            // The snapshot comes after Escape, so finding the About box in it proves that Escape
            // did not close it.
            vwin::Snap();
            vwin::Click(frontend::kIdOk);
            vwin::SysCommand("Snapit", win16::SC_RESTORE);  // refused
            vwin::SysCommand("Snapit", win16::SC_CLOSE);
        });
        EXPECT_EQ(RunFrontEnd(build, false), 0);
        // A program that ended early would leave steps unused, even with an exit code of 0.
        EXPECT_EQ(vwin::StepsLeft(), 0u);
        ASSERT_EQ(vwin::Snapshots().size(), 1u);
        EXPECT_EQ(vwin::Snapshots()[0].Find(frontend::kIdDisplayName)->text,
                  "VGA - 640x480 16 Color");
        EXPECT_EQ(vwin::Snapshots()[0].focus_id, frontend::kIdOk);  // Enter or Space closes it
        // A single entry also shows that the refused restore did not show the window again.
        EXPECT_EQ(vwin::LogOf("show"), (std::vector<std::string>{"show Snapit 7"}));
        EXPECT_EQ(vwin::LogOf("destroy"), (std::vector<std::string>{"destroy Snapit"}));
        EXPECT_EQ(capture::Library().video_mode_id, 14);
        EXPECT_STREQ(capture::Library().display_name, "VGA - 640x480 16 Color");
        // SETPALETTE heard the build's Windows version.
        EXPECT_EQ(capture::Palettes().current, build == Build::kSnapit3
                                                   ? &capture::PaletteWin3Vga
                                                   : &capture::PaletteWin2Sixteen);
        // Closed: the hook is gone.
        EXPECT_FALSE(win16::DeliverKey(capture::kVkControl, win16::KeyDataFor(true, 0)));
        EXPECT_EQ(capture::Library().hook_instance, nullptr);
    }
}

// The two key texts differ only in the capital S of BackSpace, so the comparison has to be exact.
TEST(FrontEnd, AboutBoxSizesAndTextsPerBuild) {
    const struct {
        Build build;
        int width;
        const char* keys;
    } cases[] = {
        {Build::kSnapit3, 208, "Trigger Keys: Ctrl+Alt+Minus or Ctrl+Shift+Backspace"},
        {Build::kSnapit2, 230, "Trigger Keys: Ctrl+Alt+Minus or Ctrl+Shift+BackSpace"},
    };
    for (const auto& c : cases) {
        Script([] {
            vwin::Snap();
            vwin::Click(frontend::kIdOk);
            vwin::SysCommand("Snapit", win16::SC_CLOSE);
        });
        RunFrontEnd(c.build, false);
        // Using at() makes a missing snapshot throw instead of reading past the end of an empty
        // vector.
        const auto& box = vwin::Snapshots().at(0);
        bool found = false;
        for (const auto& ctl : box.controls) {
            if (ctl.text == c.keys) found = true;
            if (ctl.kind == win16::ControlKind::kBlackRect) {
                EXPECT_EQ(ctl.cx, c.width);
            }
        }
        EXPECT_TRUE(found) << c.keys;
    }
}

TEST(FrontEnd, SystemMenuEndsWithAboutAndOpensTheBox) {
    Script([] {
        vwin::Click(frontend::kIdOk);
        vwin::SysCommand("Snapit", frontend::kAboutCommand);
        vwin::Click(frontend::kIdOk);
        vwin::SysCommand("Snapit", win16::SC_CLOSE);
    });
    RunFrontEnd(Build::kSnapit3, false);
    // One box at the start and one from the system menu; each needs its own click on OK before the
    // script can go on.
    EXPECT_EQ(vwin::OpenedDialogs().size(), 2u);
}

TEST(FrontEnd, SystemMenuItems) {
    // Looked at while the icon is up: the script ends inside the loop.
    Script([] { vwin::Click(frontend::kIdOk); });
    // Without a close command the desktop runs out of steps and throws out of the message loop, so
    // the window is never destroyed and can still be examined below.
    EXPECT_THROW(RunFrontEnd(Build::kSnapit3, false), vwin::ScriptEnded);
    const auto items = win16::SystemMenuItems(frontend::FrontEnd().main_window);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().text, "&About...");
    EXPECT_EQ(items.back().id, frontend::kAboutCommand);
    EXPECT_TRUE(win16::IsIconic(frontend::FrontEnd().main_window));
}

TEST(FrontEnd, TriggerKeysWorkWhileItRuns) {
    Script([] {
        vwin::Click(frontend::kIdOk);
        vwin::KeyDown(capture::kVkControl);
        vwin::KeyDown(capture::kVkShift);
        // Backspace goes down last because it completes the trigger, with Ctrl and Shift already
        // held.
        vwin::KeyDown(capture::kVkBackspace);
        vwin::Snap();
        vwin::Click(capture::kIdCancel);
        vwin::KeyUp(capture::kVkBackspace);
        vwin::KeyUp(capture::kVkShift);
        vwin::KeyUp(capture::kVkControl);
        vwin::SysCommand("Snapit", win16::SC_CLOSE);
    });
    EXPECT_EQ(RunFrontEnd(Build::kSnapit3, false), 0);
    ASSERT_EQ(vwin::Snapshots().size(), 1u);
    // The About box is not snapped in this script, so the one snapshot must be the library's
    // dialog, and the caption confirms it.
    EXPECT_EQ(vwin::Snapshots()[0].caption, "Zentrope Windows Capture");
    EXPECT_EQ(vwin::Snapshots()[0].Find(capture::kIdDisplayName)->text, "VGA - 640x480 16 Color");
}

// Each failure must end with exit code 0, no dialog and no hook left behind. The log is compared
// whole, so a window shown or destroyed on the way would fail the case too.
TEST(FrontEnd, StartUpFailures) {
    const struct {
        const char* what;
        bool previous;
        vwin::Caps caps;
        std::vector<std::string> log;
        int room = 256;  // procedure instances the system can make
    } cases[] = {
        {"a previous instance", true, {}, {"box 00 |Snapit already active.", "answer IDOK"}},
        {"the library cannot start: no window, no box", false, {}, {}, 0},
        {"800x600",
         false,
         {800, 600, 1, 4, 16},
         {"beep", "box 30 Snapit - ERROR!|Unsupported Video System", "answer IDOK"}},
        {"an 8-colour driver with 4 planes",
         false,
         {640, 480, 1, 4, 8},
         {"beep", "box 30 Snapit - ERROR!|Unsupported Video System", "answer IDOK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is for the message box; the case with no room for instances shows no box and
        // leaves it unused, so StepsLeft is not checked here.
        Script([] { vwin::Answer(win16::IDOK); });
        g_instance_room = c.room;
        EXPECT_EQ(RunFrontEnd(Build::kSnapit3, c.previous, c.caps), 0);
        // The room is global and would otherwise stay at 0 for the runs that follow.
        g_instance_room = 256;
        EXPECT_EQ(vwin::Log(), c.log);
        EXPECT_EQ(vwin::OpenedDialogs().size(), 0u);
        EXPECT_FALSE(win16::DeliverKey(capture::kVkControl, win16::KeyDataFor(true, 0)));
        EXPECT_EQ(capture::Library().hook_instance, nullptr);
    }
}

TEST(FrontEnd, APreviousInstanceLeavesTheClassUnregistered) {
    Script([] { vwin::Answer(win16::IDOK); });
    RunFrontEnd(Build::kSnapit3, true);
    // Creating a window of an unknown class fails with 0, which shows that WinMain returned before
    // registering it.
    EXPECT_EQ(win16::CreateWindow("Snapit", "x", 0, 0, 0, 0, 0, 0, 0, 0), 0);
}

}  // namespace
