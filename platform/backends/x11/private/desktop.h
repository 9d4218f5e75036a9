// State shared by the desktop's parts: the X connection for keys, grabs,
// pointer and screen, and the FLTK windows that show our windows.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <string>
#include <vector>

#include "platform/backends/x11/x11.h"
#include "platform/win16/backend.h"

class Fl_Window;

namespace x11::internal {

struct Desktop {
    Display* display = nullptr;
    std::string name = "win16";  // the program's, for its messages
    Window root = 0;
    int xi_opcode = -1;
    Window instance_window = 0;  // owns the one-front-end selection
    bool window_manager = false;
    DisplayAdapter adapter;
    win16::Module module;
    bool pointer_shown = true;
    int signal_pipe[2] = {-1, -1};
    bool gone = false;
    std::map<win16::HWND, Fl_Window*> windows;  // our top-level windows
    // What the hooks have been told of each key code: down or up.
    std::vector<bool> keys_down = std::vector<bool>(256);
    // Events may have come past the raw ones (our own key grabs) or been
    // lost: the key map is read before the next keys go to the hooks.
    bool check_keys = false;
    // Under Wayland: the screen comes from the compositor, and triggers
    // from the socket (counted as they arrive, handed to the hooks by
    // ProcessX).
    bool wayland = false;
    bool portal = false;  // the desktop portal's screenshot, no screencopy
    std::string trigger_socket;
    int trigger_fd = -1;
    int triggers = 0;
};

Desktop& D();

// Handles what has come from the X server; true when anything did. Keys
// reach the hooks only here, from the loops of the stand-in (Wait), never
// from inside a loop of the toolkit.
bool ProcessX();
// One round of waiting for the user: false when the desktop has gone.
bool Wait();

// Dialogs and message boxes (dialogs.cpp).
void DialogOpened(win16::HWND dialog);
void ControlChanged(win16::HWND dialog, int id);
void DialogClosed(win16::HWND dialog);
int MessageBox(win16::HWND owner, const std::string& text, const std::string& caption,
               win16::WORD type);
// Gives the keyboard to the dialog that has just opened, once it shows.
void FocusActiveDialog();
// Sets the X input focus on a window once the server shows it.
void FocusWhenShown(Fl_Window* window);
// Our dialogs and boxes to the window manager: a dialog, above the other
// windows, without a minimise button (and transient for owner when given),
// set as the window is mapped.
void MarkAsDialog(Fl_Window* window, bool border, Fl_Window* owner);
// Shows the window again and asks the window manager to bring it to the
// front with the keyboard (it may have been minimised).
void Activate(Fl_Window* window);
// Draws one of our dialogs again now; false when hwnd is none of them.
bool RedrawDialog(win16::HWND hwnd);
// The window of an open dialog, or nullptr.
Fl_Window* DialogWindowOf(win16::HWND hwnd);
// True while a message box is up (the dialogs under it take no input).
bool MessageBoxUp();

// The icon's menu (menu.cpp): shown at the pointer and left to run; a
// choice posts the command to owner. Closes on Escape, a click outside and
// when it loses the keyboard, and whenever one of our dialogs or boxes
// opens.
void PopUpMenu(win16::HWND owner, int x, int y);
void CloseMenu();

// Other programs' windows (window_tree.cpp), walked once for the whole
// tree in a constant number of round trips and kept until the next walk.
void OpenWindowTree();
void CloseWindowTree();
std::vector<win16::NativeWindow> NativeChildren(win16::NativeWindow parent);
bool NativeVisible(win16::NativeWindow window);

}  // namespace x11::internal
