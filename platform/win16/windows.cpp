/*
 * Models a small 16-bit Windows desktop in memory. One shared State holds the classes, windows,
 * menus and message queue, and instances, windows and menus draw their handles from one counter in
 * it. RunProgram resets that state, starts the registered libraries and then enters the program. A
 * registered class lends its procedure to the windows made from it; messages reach the procedure
 * straight through SendMessage, or by way of the queue through GetMessage and DispatchMessage.
 * Showing, updating and waiting are passed to optional Backend callbacks, so each callback is
 * tested before it is called.
 */
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/win16/backend.h"
#include "platform/win16/win16.h"
#include "private/state.h"

namespace win16 {

namespace internal {

namespace {
State g_state;
}

State& S() {
    return g_state;
}

// When the counter wraps to 0 it restarts at 0x100, because 0 is what CreateWindow and
// GetSystemMenu return for failure.
HANDLE NewHandle() {
    HANDLE h = S().next_handle++;
    if (S().next_handle == 0) S().next_handle = 0x100;
    return h;
}

// The pointer leads into the state's own map and dies with the entry. Code that has let a window
// procedure run looks the handle up again instead of keeping it.
WindowEntry* Window(HWND hwnd) {
    auto it = S().windows.find(hwnd);
    return it == S().windows.end() ? nullptr : &it->second;
}

const Backend& B() {
    static const Backend none{};  // no desktop: tools that only write files
    return S().backend ? *S().backend : none;
}

}  // namespace internal

using namespace internal;

namespace {

const ClassEntry* FindClass(const char* name) {
    for (const ClassEntry& c : S().classes) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

struct LoadedLibrary {
    const char* name;
    LibraryEntry entry;
};
// A local static exists from the first call on, whatever order the static initialisers of other
// source files run in. It lies outside State, so the reset in Install does not lose the registered
// libraries.
std::vector<LoadedLibrary>& Libraries() {
    static std::vector<LoadedLibrary> libraries;  // filled while the program loads
    return libraries;
}

}  // namespace

void AddLibraryEntry(const char* module_name, LibraryEntry entry) {
    Libraries().push_back({module_name, entry});
}

// The state is replaced first, so nothing from an earlier run survives. Only the address of the
// backend is kept: it must outlive the state that points at it.
void Install(const Backend& backend, const Module& module) {
    S() = State{};
    S().backend = &backend;
    S().module = module;
    S().cursor = IDC_ARROW;
}

void Uninstall() {
    S() = State{};
}

HINSTANCE NewInstance() {
    return NewHandle();
}

// Install comes before the libraries because their instance handles are drawn from the fresh
// state. A library whose entry returns 0 ends the run with exit code 0 before the program starts.
int RunProgram(const Module& module, WinMainProc win_main, const Backend& backend,
               bool previous_instance, const char* command_line) {
    dos::Init();
    Install(backend, module);
    for (const LoadedLibrary& lib : Libraries()) {
        if (!lib.entry(NewInstance())) return 0;
    }
    const HINSTANCE instance = NewInstance();
    // The previous instance's handle is all a program asks of it.
    const HINSTANCE previous = previous_instance ? NewInstance() : 0;
    return win_main(instance, previous, command_line, 1);
}

BOOL RegisterClass(const WNDCLASS& wc) {
    if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) return FALSE;
    if (FindClass(wc.lpszClassName)) return FALSE;
    S().classes.push_back({wc, wc.lpszClassName});
    return TRUE;
}

// Position, size, menu and instance are ignored, and an unknown class gives 0.
HWND CreateWindow(const char* class_name, const char* title, DWORD style, int, int, int, int,
                  HWND parent, HMENU, HINSTANCE) {
    const ClassEntry* c = FindClass(class_name);
    if (!c) return 0;
    const HWND hwnd = NewHandle();
    WindowEntry& w = S().windows[hwnd];
    w.info.hwnd = hwnd;
    w.info.class_name = class_name;
    w.info.title = title ? title : "";
    w.info.style = style;
    w.info.parent = parent;
    w.info.iconic = (style & WS_MINIMIZE) != 0;
    w.proc = c->wc.lpfnWndProc;
    // The entry is complete by now, so both the backend and the procedure can use the handle while
    // WM_CREATE is still being handled.
    if (B().window_created) B().window_created(hwnd);
    // An answer of -1 refuses the window. DestroyWindow then sends WM_DESTROY and tells the
    // backend, which undoes window_created.
    if (w.proc(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    WindowEntry* w = Window(hwnd);
    if (!w || w->native) return FALSE;
    const WNDPROC proc = w->proc;
    if (proc) proc(hwnd, WM_DESTROY, 0, 0);
    if (B().window_destroyed) B().window_destroyed(hwnd);
    // The procedure has just run and may have changed the map, so the entry is looked up afresh
    // and not reached through w.
    if (WindowEntry* still = Window(hwnd)) {
        if (still->info.system_menu) {
            S().menus.erase(still->info.system_menu);
            S().menu_items.erase(hwnd);
        }
        S().windows.erase(hwnd);
    }
    return TRUE;
}

// Closing takes two steps so that a program can step in: SC_CLOSE sends WM_CLOSE to the window's
// own procedure, and the window is destroyed only if that message comes back here. The mask drops
// the low four bits of the command, so 0xF063 still counts as SC_CLOSE (0xF060).
LONG DefWindowProc(HWND hwnd, WORD message, WORD wParam, LONG) {
    switch (message) {
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
            if ((wParam & 0xFFF0) == SC_RESTORE && SendMessage(hwnd, WM_QUERYOPEN, 0, 0) != 0) {
                if (WindowEntry* w = Window(hwnd)) w->info.iconic = false;
                if (B().window_shown) B().window_shown(hwnd, 1);
            }
            return 0;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_QUERYOPEN: return 1;
        default: return 0;
    }
}

// The result is the visibility before the call, not success. Showing leaves the iconic flag alone
// except for SW_SHOWMINNOACTIVE, which sets it.
BOOL ShowWindow(HWND hwnd, int show) {
    WindowEntry* w = Window(hwnd);
    if (!w) return FALSE;
    const bool was = w->info.visible;
    w->info.visible = show != 0;
    if (show == SW_SHOWMINNOACTIVE) w->info.iconic = true;
    if (B().window_shown) B().window_shown(hwnd, show);
    return was ? TRUE : FALSE;
}

void UpdateWindow(HWND hwnd) {
    WindowEntry* w = Window(hwnd);
    if (!w) return;
    if (w->native) {
        if (B().native_update) B().native_update(w->native_id);
    } else if (B().update_window) {
        B().update_window(hwnd);
    }
}

BOOL IsWindow(HWND hwnd) {
    return Window(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowEntry* w = Window(hwnd);
    if (!w) return FALSE;
    if (w->native) return B().native_visible && B().native_visible(w->native_id) ? TRUE : FALSE;
    // A window shows only while every window it sits in shows.
    for (; w; w = w->info.parent ? Window(w->info.parent) : nullptr) {
        if (!w->info.visible) return FALSE;
    }
    return TRUE;
}

BOOL IsIconic(HWND hwnd) {
    WindowEntry* w = Window(hwnd);
    return w && w->info.iconic ? TRUE : FALSE;
}

std::string WindowText(HWND hwnd) {
    WindowEntry* w = Window(hwnd);
    return w ? w->info.title : std::string();
}

const WindowInfo* FindWindow(HWND hwnd) {
    WindowEntry* w = Window(hwnd);
    return w && !w->native ? &w->info : nullptr;
}

// The menu is made on the first call and the same handle is returned afterwards. Two maps serve
// it: menus leads from the menu handle to the window, menu_items from the window to its entries,
// so DestroyWindow has to clear both.
HMENU GetSystemMenu(HWND hwnd, BOOL) {
    WindowEntry* w = Window(hwnd);
    if (!w || !(w->info.style & WS_SYSMENU)) return 0;
    if (!w->info.system_menu) {
        w->info.system_menu = NewHandle();
        S().menus[w->info.system_menu] = hwnd;
        S().menu_items[hwnd] = {{SC_RESTORE, "&Restore"}, {SC_CLOSE, "&Close"}};
    }
    return w->info.system_menu;
}

BOOL AppendMenu(HMENU menu, WORD, WORD id, const char* text) {
    auto it = S().menus.find(menu);
    if (it == S().menus.end()) return FALSE;
    S().menu_items[it->second].push_back({id, text ? text : ""});
    return TRUE;
}

std::vector<MenuItem> SystemMenuItems(HWND hwnd) {
    auto it = S().menu_items.find(hwnd);
    return it == S().menu_items.end() ? std::vector<MenuItem>{} : it->second;
}

HICON LoadIcon(HINSTANCE, const char*) {
    return NewHandle();
}
HICON LoadIcon(HINSTANCE, WORD) {
    return NewHandle();
}
HCURSOR LoadCursor(HINSTANCE, WORD id) {
    return id;  // the stock cursors are their own handles
}
HBRUSH GetStockObject(int object) {
    return static_cast<HBRUSH>(0x10 + object);
}

// ---- the loop -------------------------------------------------------------------

BOOL GetMessage(MSG& msg, HWND, WORD, WORD) {
    while (S().queue.empty()) {
        if (S().desktop_gone || !B().wait || !B().wait()) {
            S().desktop_gone = true;
            S().queue.push_back({0, WM_QUIT, 0, 0});
        }
    }
    msg = S().queue.front();
    S().queue.pop_front();
    return msg.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG&) {
    return FALSE;  // no character messages: nothing here reads them
}

// A message whose window was destroyed after it was posted is dropped here with result 0.
LONG DispatchMessage(const MSG& msg) {
    WindowEntry* w = Window(msg.hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

BOOL PostMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
    if (hwnd && !Window(hwnd)) return FALSE;
    S().queue.push_back({hwnd, message, wParam, lParam});
    return TRUE;
}

LONG SendMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
    WindowEntry* w = Window(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

// The message joins the end of the queue, so messages posted earlier are still handled first. The
// exit code travels in wParam, cut to a WORD.
void PostQuitMessage(int exit_code) {
    S().queue.push_back({0, WM_QUIT, static_cast<WORD>(exit_code), 0});
}

// ---- enumeration ------------------------------------------------------------------

namespace {

// Another program's window gets an entry marked native, and the same handle is returned as long as
// that entry lives.
HWND HandleOfNative(NativeWindow native) {
    auto it = S().native_handles.find(native);
    if (it != S().native_handles.end() && Window(it->second)) return it->second;
    const HWND hwnd = NewHandle();
    WindowEntry& w = S().windows[hwnd];
    w.info.hwnd = hwnd;
    w.native = true;
    w.native_id = native;
    S().native_handles[native] = hwnd;
    return hwnd;
}

// Walks a list of handles taken beforehand, since the callback may create or destroy windows.
// Handles that have died meanwhile are skipped, and a callback result of 0 stops the walk.
BOOL Enumerate(const std::vector<HWND>& list, FARPROC enum_proc, LONG lParam) {
    const auto proc = reinterpret_cast<WNDENUMPROC>(enum_proc);
    for (HWND hwnd : list) {
        if (Window(hwnd) && !proc(hwnd, lParam)) return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL EnumWindows(FARPROC enum_proc, LONG lParam) {
    // Other programs' windows come and go: their handles last one walk.
    for (auto it = S().windows.begin(); it != S().windows.end();) {
        it = it->second.native ? S().windows.erase(it) : std::next(it);
    }
    S().native_handles.clear();
    std::vector<HWND> list;
    for (const auto& [hwnd, w] : S().windows) {
        if (!w.native && !w.is_control && w.info.parent == 0) list.push_back(hwnd);
    }
    if (B().native_children) {
        for (NativeWindow n : B().native_children(0)) list.push_back(HandleOfNative(n));
    }
    return Enumerate(list, enum_proc, lParam);
}

// Lists direct children only. Unlike EnumWindows it does not leave out controls.
BOOL EnumChildWindows(HWND parent, FARPROC enum_proc, LONG lParam) {
    WindowEntry* p = Window(parent);
    if (!p) return FALSE;
    std::vector<HWND> list;
    if (p->native) {
        if (B().native_children) {
            for (NativeWindow n : B().native_children(p->native_id))
                list.push_back(HandleOfNative(n));
        }
    } else {
        for (const auto& [hwnd, w] : S().windows) {
            if (!w.native && w.info.parent == parent) list.push_back(hwnd);
        }
    }
    return Enumerate(list, enum_proc, lParam);
}

}  // namespace win16
