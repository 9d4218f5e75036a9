// What a desktop provides to the Windows stand-in, and how programs start on
// it. The stand-in keeps the windows, dialogs, queue, hooks and cursor count
// itself; a backend only shows them and brings in what the user does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/win16.h"

namespace win16 {

// A window of another program, as the desktop names it.
using NativeWindow = uint64_t;

struct Backend {
    // Waits for the next thing the user does and delivers it through the
    // calls below (DeliverKey, the dialog input, PostMessage). Returns false
    // when the desktop has gone (the program then gets WM_QUIT).
    bool (*wait)();
    // A window of ours appeared, changed or went.
    void (*window_created)(HWND hwnd);
    void (*window_shown)(HWND hwnd, int show);
    void (*window_destroyed)(HWND hwnd);
    // A dialog opened, a control of it changed (text, check, enabled), or it
    // closed. The backend shows the dialog and sends the user's input back.
    void (*dialog_opened)(HWND dialog);
    void (*control_changed)(HWND dialog, int id);
    void (*dialog_closed)(HWND dialog);
    // Modal; returns IDOK or IDCANCEL. Keys keep reaching the hooks.
    int (*message_box)(HWND owner, const std::string& text, const std::string& caption, WORD type);
    void (*beep)();
    void (*get_cursor_pos)(POINT& point);
    void (*set_cursor_pos)(int x, int y);
    void (*cursor_shape)(HCURSOR cursor);
    void (*cursor_visible)(bool visible);
    // Windows of other programs.
    std::vector<NativeWindow> (*native_children)(NativeWindow parent);  // 0: top level
    bool (*native_visible)(NativeWindow window);
    void (*native_update)(NativeWindow window);
    void (*update_window)(HWND hwnd);
    int (*device_caps)(int index);
    void (*sync_display)();
};

// The program's own description, as its module header carries it.
struct Module {
    const char* name = "";         // "SNAPIT3"
    const char* description = "";  // the module description
    BYTE windows_major = 3;        // the Windows it is built for
    BYTE windows_minor = 0;
};

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, const char* command_line,
                            int show);

// Starts the program on the backend: the drives as DOS programs see them,
// an instance handle, the previous instance when one runs on this desktop.
// Returns WinMain's exit code.
int RunProgram(const Module& module, WinMainProc win_main, const Backend& backend,
               bool previous_instance, const char* command_line = "");

// A library's entry point, called with its instance handle when a program
// that links it starts (Windows calls a DLL's LibMain at its load); false
// stops the program before it starts. A library registers it as it is
// loaded.
using LibraryEntry = BOOL (*)(HINSTANCE instance);
void AddLibraryEntry(const char* module_name, LibraryEntry entry);

// For libraries and tests: install a backend without a program, reset all
// state. The version reported is the module's.
void Install(const Backend& backend, const Module& module);
void Uninstall();
// A fresh instance handle (a library's, given at its load).
HINSTANCE NewInstance();

// The backend's view of the stand-in --------------------------------------------

// A key went down (lParam > 0) or up (bit 31 set) anywhere on the desktop.
// Runs the keyboard hook chain; true when a hook took the key.
bool DeliverKey(WORD virtual_key, LONG key_data);
// The key data of a press and of a release: repeat count 1, the scan code,
// bit 31 for a release.
LONG KeyDataFor(bool down, BYTE scan_code);

// A dialog as the stand-in holds it.
struct Control {
    HWND hwnd = 0;
    ControlKind kind = ControlKind::kStatic;
    int id = -1;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string text;
    DWORD style = 0;
    bool enabled = true;
    bool checked = false;
    int limit = 0;  // edit fields: characters kept; 0 = no limit set
    // Edit fields: the selection, from sel_start up to the caret at sel_end
    // (equal: nothing selected).
    int sel_start = 0, sel_end = 0;
};
struct Dialog {
    HWND hwnd = 0;
    HWND owner = 0;
    const DialogTemplate* tpl = nullptr;
    DLGPROC proc = nullptr;
    std::vector<Control> controls;
    bool ended = false;
    int result = 0;
    int focus = -1;  // index into controls
};
// The dialog of that handle, or nullptr.
const Dialog* FindDialog(HWND dialog);
// The innermost open dialog, or 0.
HWND ActiveDialog();

// What the user did in a dialog.
// The user changed an edit field to text: it is cut at the field's limit
// and the procedure hears EN_CHANGE. The caret is then at the end.
void DialogEdit(HWND dialog, int id, const std::string& text);
// The user typed characters into an edit field: each replaces the
// selection, or goes in at the caret.
void DialogType(HWND dialog, int id, const std::string& chars);
// A click on a button: an automatic check box toggles, then the command;
// nothing for a disabled control.
void DialogClick(HWND dialog, int id);
// Enter presses the default push button (when enabled); Escape sends
// IDCANCEL; Tab moves the focus between tab stops. An edit field that the
// dialog manager gives the focus (first, and by Tab) has its whole text
// selected, so typing replaces it.
void DialogEnter(HWND dialog);
void DialogEscape(HWND dialog);
void DialogTab(HWND dialog, bool backwards);

// Our windows, for the backend.
struct WindowInfo {
    HWND hwnd = 0;
    std::string class_name;
    std::string title;
    DWORD style = 0;
    HWND parent = 0;
    bool visible = false;
    bool iconic = false;
    HMENU system_menu = 0;
};
const WindowInfo* FindWindow(HWND hwnd);
struct MenuItem {
    WORD id = 0;
    std::string text;
};
// The system menu's items: Windows' own (Restore, Close) then the
// appended ones.
std::vector<MenuItem> SystemMenuItems(HWND hwnd);

// Procedure instances the system can still make (tests lower it to show the
// failure); the default is far more than any program asks for.
void SetProcInstanceRoom(int room);

// The show count now, and the shape set last.
int CursorShowCount();
HCURSOR CurrentCursor();

}  // namespace win16
