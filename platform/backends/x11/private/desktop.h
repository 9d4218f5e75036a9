// State shared by the desktop's parts: the X connection for keys, grabs,
// pointer and screen, and the FLTK windows that show our windows.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <vector>

#include "platform/backends/x11/x11.h"
#include "platform/win16/backend.h"

class Fl_Window;

namespace x11::internal {

struct Desktop {
    Display* display = nullptr;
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
};

Desktop& D();

// Handles what has come from the X server; true when anything did.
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

}  // namespace x11::internal
