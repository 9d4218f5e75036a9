/*
 * Runs the program from start to exit: it registers the window class, starts the capture library,
 * matches the display to a table row and then serves messages until the window is closed. Prepare
 * has to come before WinMain, which reads the build from the shared state. WinMain fills that
 * state in, and the window and dialog procedures read it later. The library is ended by WM_DESTROY
 * in a normal run, and by WinMain itself when the start fails after the library call.
 */
#include "capture/frontend/frontend.h"

#include <cstring>

#include "about_box.h"
#include "capture/library/exports.h"

namespace frontend {

namespace {

using namespace win16;

FrontEndState g_front;

const Module kSnapit2 = {"SNAPIT2",
                         "Zentrope Windows Capture 3.6.0 - by the Zentrope utilities team", 2, 11};
const Module kSnapit3 = {"SNAPIT3",
                         "Zentrope Windows Capture 3.6.0 - by the Zentrope utilities team", 3, 0};

// DialogBox returns only when the dialog has ended, so the procedure instance has to live until
// then and is freed right after.
void ShowAboutBox() {
    FrontEndState& s = g_front;
    s.about_instance = MakeProcInstance(reinterpret_cast<FARPROC>(ABOUTDLGPROC), s.instance);
    DialogBox(s.instance, kAboutDialog, s.main_window, s.about_instance);
    FreeProcInstance(s.about_instance);
    s.about_instance = nullptr;
}

}  // namespace

FrontEndState& FrontEnd() {
    return g_front;
}

const Module& ModuleOf(Build build) {
    return build == Build::kSnapit2 ? kSnapit2 : kSnapit3;
}

// Clears everything a former run left, so the build is set after the reset.
void Prepare(Build build) {
    g_front = FrontEndState{};
    g_front.build = build;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, const char*, int) {
    FrontEndState& s = g_front;
    s.instance = instance;
    // Both templates go under the same id, which lets ShowAboutBox work without knowing the build.
    AddDialogResource(instance, kAboutDialog,
                      s.build == Build::kSnapit2 ? &kAboutBox2 : &kAboutBox3);

    // Leaves before the class is registered or the library started, so there is nothing to undo.
    if (previous != 0) {
        MessageBox(0, "Snapit already active.", "", MB_OK);
        return 0;
    }
    WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = ::WNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, static_cast<WORD>(kClassIcon));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = "Snapit";
    if (!RegisterClass(wc)) return 0;

    if (SNAPITLIBINIT() == 0) {
        SNAPITLIBTERM();
        return 0;
    }
    s.main_window =
        CreateWindow("Snapit", "Snapit", WS_MINIMIZE | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, instance);

    // The device context is needed just for these five values and goes back before the lookup, so
    // no exit path holds it.
    const HDC dc = GetDC(s.main_window);
    const int horizontal = GetDeviceCaps(dc, HORZRES);
    const int vertical = GetDeviceCaps(dc, VERTRES);
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    const int planes = GetDeviceCaps(dc, PLANES);
    const int colours = GetDeviceCaps(dc, NUMCOLORS);
    ReleaseDC(s.main_window, dc);
    s.row = FindVideoSystem(horizontal, vertical, bits, planes, colours);
    if (s.row < 0) {
        MessageBeep(0);
        MessageBox(s.main_window, "Unsupported Video System", "Snapit - ERROR!",
                   MB_OK | MB_ICONEXCLAMATION);
        // The message loop is never reached here, so the call in WM_DESTROY cannot be relied on to
        // end the library.
        SNAPITLIBTERM();
        return 0;
    }
    const VideoSystemEntry& entry = kVideoSystems[s.row];
    s.video_mode_id = entry.video_mode_id;
    // Copies at most 29 characters. Prepare zeroed the array, so its last byte stays the
    // terminator.
    std::strncpy(s.display_name, entry.name, sizeof s.display_name - 1);
    SETVIDEOID(s.video_mode_id, s.display_name);
    // The low byte of GetVersion is the major version, 3 for Windows 3.0.
    SETPALETTE(entry.colours, static_cast<WORD>(GetVersion() & 0xFF), s.video_mode_id);

    // Comes after display_name is set, because the box shows it. The box is modal, so the start
    // waits here for Ok.
    ShowAboutBox();

    ShowWindow(s.main_window, SW_SHOWMINNOACTIVE);
    UpdateWindow(s.main_window);
    MSG msg;
    while (GetMessage(msg, 0, 0, 0)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return msg.wParam;
}

}  // namespace frontend

using namespace frontend;

win16::LONG WNDPROC(win16::HWND hwnd, win16::WORD message, win16::WORD wParam, win16::LONG lParam) {
    using namespace win16;
    switch (message) {
        case WM_CREATE:
            // FALSE asks for the window's own copy of the system menu, which can then be extended.
            FrontEnd().system_menu = GetSystemMenu(hwnd, FALSE);
            AppendMenu(FrontEnd().system_menu, MF_STRING, kAboutCommand, "&About...");
            return 0;
        case WM_QUERYOPEN: return 0;  // it stays an icon
        case WM_SYSCOMMAND:
            if (wParam == kAboutCommand) {
                ShowAboutBox();
                return 0;
            }
            // Other system commands, SC_CLOSE among them, need DefWindowProc to act on them.
            break;
        case WM_DESTROY:
            SNAPITLIBTERM();
            PostQuitMessage(0);
            return 0;
        default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Only Ok ends the box. Escape arrives as a command with another id, falls through to FALSE and
// leaves it open.
win16::BOOL ABOUTDLGPROC(win16::HWND dialog, win16::WORD message, win16::WORD wParam, win16::LONG) {
    using namespace win16;
    if (message == WM_INITDIALOG) {
        SetDlgItemText(dialog, kIdDisplayName, FrontEnd().display_name);
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == kIdOk) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
