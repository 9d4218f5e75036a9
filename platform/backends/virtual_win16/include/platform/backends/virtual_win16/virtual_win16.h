// The Windows desktop for tests: the test scripts what the user does (keys,
// dialog input, message-box answers), sets the display's capabilities and
// the adapter's contents (platform/vga), and reads a log of what the program
// showed: beeps, message boxes, dialogs, cursor calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win16/backend.h"

namespace vwin {

// Installs the virtual desktop (resets it and the stand-in).
void Install(const win16::Module& module);
void Uninstall();
const win16::Backend& Backend();

// ---- the script ---------------------------------------------------------------
// One user step; they are taken one at a time whenever the program waits
// (its message loop, a dialog, a message box).
struct Step {
    enum Kind {
        kKey,      // key down or up anywhere on the desktop
        kEdit,     // replace an edit field's text in the open dialog
        kType,     // type characters into it (replacing what is selected)
        kClick,    // click a button of the open dialog
        kEnter,    // Return in the open dialog
        kEscape,   // Escape in the open dialog
        kAnswer,   // the answer to the open message box
        kMove,     // the user moves the mouse
        kCommand,  // a system-menu command to a window of the class named by text
        kSnap,     // record how the open dialog looks now (Snapshots)
        kTab,      // Tab (down: Shift+Tab) in the open dialog
    } kind = kKey;
    int id = 0;  // key: virtual key; control id; answer: IDOK/IDCANCEL; command id
    bool down = false;
    std::string text;
    int x = 0, y = 0;
};
void Push(const Step& step);
// Shorthands.
void KeyDown(int vk);
void KeyUp(int vk);
void Edit(int id, const std::string& text);
void Type(int id, const std::string& text);
void Click(int id);
void Enter();
void Escape();
void Answer(int id);
void MoveMouse(int x, int y);
void SysCommand(const std::string& class_name, int id);
void Snap();
void Tab(bool backwards = false);
std::size_t StepsLeft();

// Delivers the scripted steps outside any message loop (a library test
// without a program): runs until the script is used up.
void RunSteps();

// Where the program waits when the script runs dry.
enum class Context { kDesktop, kDialog, kBox };
// Called with the script empty: may push more steps (true), for scripts made
// up as the run goes (storms); false, or nothing pushed, ends the script.
void SetRefill(std::function<bool(Context)> refill);
bool DialogOpen();

// The program waited with nothing scripted: the run ends here (the
// exception leaves the program; Run catches it).
struct ScriptEnded {};

// ---- the display ---------------------------------------------------------------
struct Caps {
    int horzres = 640, vertres = 480, bitspixel = 1, planes = 4, numcolors = 16;
};
void SetCaps(const Caps& caps);

// ---- the log ----------------------------------------------------------------------
// Entries, one per event, in order:
//   "beep"                              MessageBeep
//   "box <type hex> <caption>|<text>"   MessageBox (and its answer below)
//   "answer <IDOK|IDCANCEL>"
//   "dialog <caption>"                  a dialog opened
//   "end dialog"                        it closed
//   "cursor hidden" / "cursor shown"    the show count crossed 0
//   "cursor at <x>,<y>"                 SetCursorPos
//   "cursor shape <handle>"             SetCursor
//   "update <hwnd>"                     UpdateWindow of one of ours
//   "update native <id>"                of another program's window
//   "sync display"                      the adapter brought up to date
//   "show <title> <cmd>"                ShowWindow
//   "destroy <title>"
const std::vector<std::string>& Log();
void ClearLog();
// The entries that start with prefix.
std::vector<std::string> LogOf(const std::string& prefix);
// The key steps no hook took, as the application with the focus gets them:
// the virtual key and whether it went down.
const std::vector<std::pair<int, bool>>& ApplicationKeys();

// The pointer as the desktop has it.
win16::POINT Pointer();
void SetPointer(int x, int y);

// What the dialog looked like when a step was taken on it: the last dialog
// that was open, as it was when it closed.
struct DialogSnapshot {
    std::string caption;
    std::vector<win16::Control> controls;
    int focus_id = -1;  // the control with the focus
    const win16::Control* Find(int id) const;
};
const DialogSnapshot& LastDialog();
// Snapshots of every dialog as it opened (after WM_INITDIALOG ran).
const std::vector<DialogSnapshot>& OpenedDialogs();
// Those the script's Snap steps took.
const std::vector<DialogSnapshot>& Snapshots();

// Other programs' windows: a tree of native ids under the top level (0).
void SetNativeWindows(
    const std::vector<std::pair<win16::NativeWindow, win16::NativeWindow>>& parent_child,
    const std::vector<win16::NativeWindow>& hidden = {});

}  // namespace vwin
