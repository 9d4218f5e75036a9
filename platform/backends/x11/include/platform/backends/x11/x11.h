// The Windows stand-in on a real X11 desktop: keys tracked system-wide with
// XInput2 raw events on the root window, the keys a hook takes grabbed from
// the active application, dialogs and message boxes as FLTK windows, the
// pointer through XFixes, the screen read from the root window into the
// emulated display adapter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/backend.h"

namespace x11 {

// A key combination the program's hook takes for itself: the key never
// reaches the application that has the focus.
struct TakenKey {
    const char* keysym;  // X keysym name: "KP_Subtract", "BackSpace", "space"
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// What the program tells the desktop about itself.
struct Program {
    const char* name = "";  // signs its messages on standard error: "snapit3"
    // The selection that the running copy holds on its display: a copy
    // started while another holds it gets that one as its previous instance.
    const char* instance_atom = "";
    std::vector<TakenKey> taken_keys;
    // On a Wayland desktop the compositor keeps every key to itself: a key
    // bound there runs the program with --trigger, which hands the trigger
    // to the running copy through the socket of this name (one per Wayland
    // display), and the socket stands for the selection above.
    const char* trigger_socket = "";
};

// Connects to $DISPLAY, runs the program on it and returns its exit code.
// Without a display it says why on standard error and returns 1. Under a
// Wayland compositor that offers screen copies ($WAYLAND_DISPLAY, wlr
// screencopy) the screen is read from the compositor, the dialogs stay X
// windows (XWayland), and triggers come through the program's socket too.
int RunProgram(const win16::Module& module, win16::WinMainProc win_main, const Program& program);

// --trigger: hands a trigger to the copy of the program running on this
// Wayland display, as if the hook had seen its keys. 0, or 1 with the reason
// on standard error.
int SendTrigger(const Program& program);

// The display adapter the desktop's driver runs, from WIN16_DISPLAY
// ("640x480x16": width, height, colours; default VGA 640x480 16 colours).
struct DisplayAdapter {
    int width = 640;
    int height = 480;
    int colours = 16;
    int bits_per_pixel = 1;
    int planes = 4;
    // The adapter memory layout the driver draws in (a video mode id of
    // platform/vga), 0 when the driver has none the adapter model knows.
    int mode_id = 14;
};
// False with a reason for a value that does not parse.
bool ParseDisplay(const std::string& value, DisplayAdapter& adapter, std::string& error);

// The Windows virtual-key code of an X keysym as the hooks see it; 0xFF for
// a key Windows 3 had no name for.
win16::WORD VirtualKey(unsigned long keysym);

// The keys that went down or up between what the hooks were told (a bit a
// key code) and the server's key map (XQueryKeymap's 32 bytes): the
// releases first, then the presses.
struct KeyChange {
    int keycode;
    bool down;
};
std::vector<KeyChange> KeyChanges(const std::vector<bool>& told, const char keymap[32]);

}  // namespace x11
