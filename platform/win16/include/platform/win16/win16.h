// The part of Windows 2.x/3.0 that the capture programs use: USER (window
// class and window, messages and the message loop, the system menu, modal
// dialogs from templates and their controls, message boxes and the beep,
// the cursor, window enumeration and repainting, the keyboard hook chain,
// directory lists), KERNEL (procedure instances, the version, OpenFile, the
// DOS file calls the capture writes with) and GDI (device capabilities).
// Names and numbers are Windows' own. The desktop behind it is a backend
// (backend.h): X11 for users, a scripted one for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win16 {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using BOOL = int;
using HANDLE = uint16_t;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMENU = HANDLE;
using HDC = HANDLE;
using HCURSOR = HANDLE;
using HICON = HANDLE;
using HBRUSH = HANDLE;

using FARPROC = void (*)();
using WNDPROC = LONG (*)(HWND, WORD message, WORD wParam, LONG lParam);
using DLGPROC = BOOL (*)(HWND, WORD message, WORD wParam, LONG lParam);
using HOOKPROC = DWORD (*)(int code, WORD wParam, LONG lParam);
using WNDENUMPROC = BOOL (*)(HWND, LONG lParam);

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr WORD LOWORD(DWORD v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(DWORD v) {
    return static_cast<WORD>(v >> 16);
}
constexpr LONG MAKELONG(WORD low, WORD high) {
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// ---- messages -----------------------------------------------------------------
enum : WORD {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_QUERYOPEN = 0x0013,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_USER = 0x0400,
    BM_GETCHECK = WM_USER + 0,
    BM_SETCHECK = WM_USER + 1,
    EM_LIMITTEXT = WM_USER + 21,
};
// Notification in the high word of a WM_COMMAND's lParam.
enum : WORD { EN_CHANGE = 0x0300 };
enum : WORD { SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };
enum : int { IDOK = 1, IDCANCEL = 2 };

struct MSG {
    HWND hwnd = 0;
    WORD message = 0;
    WORD wParam = 0;
    LONG lParam = 0;
};

// ---- window classes and windows -------------------------------------------------
enum : DWORD {
    WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_SYSMENU = 0x00080000,
    WS_TABSTOP = 0x00010000,
    WS_POPUP = 0x80000000,
    DS_MODALFRAME = 0x00000080,
    ES_AUTOHSCROLL = 0x0080,
};
constexpr int CW_USEDEFAULT = -32768;
enum : int { SW_SHOWMINNOACTIVE = 7 };
enum : WORD { MF_STRING = 0 };
enum : int { WHITE_BRUSH = 0 };
// Resource numbers of the stock cursors.
enum : WORD { IDC_ARROW = 32512 };

struct WNDCLASS {
    WORD style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

BOOL RegisterClass(const WNDCLASS& wc);
HWND CreateWindow(const char* class_name, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance);
BOOL DestroyWindow(HWND hwnd);
LONG DefWindowProc(HWND hwnd, WORD message, WORD wParam, LONG lParam);
BOOL ShowWindow(HWND hwnd, int show);
// Has the window paint what is invalid now; for windows of other programs
// the desktop's repaint.
void UpdateWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
std::string WindowText(HWND hwnd);

HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL AppendMenu(HMENU menu, WORD flags, WORD id, const char* text);

HICON LoadIcon(HINSTANCE instance, const char* name);
HICON LoadIcon(HINSTANCE instance, WORD id);
HCURSOR LoadCursor(HINSTANCE instance, WORD id);
HBRUSH GetStockObject(int object);

// ---- the message loop -------------------------------------------------------------
// False when the message is WM_QUIT. Waits on the desktop while the queue is
// empty; keys reach the keyboard hooks meanwhile.
BOOL GetMessage(MSG& msg, HWND hwnd, WORD first, WORD last);
BOOL TranslateMessage(const MSG& msg);
LONG DispatchMessage(const MSG& msg);
BOOL PostMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam);
LONG SendMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam);
void PostQuitMessage(int exit_code);

// ---- dialogs ------------------------------------------------------------------------
enum class ControlKind : uint8_t {
    kStatic,         // left-aligned text
    kEdit,           // one line of text
    kCheckBox,       // automatic: a click toggles it
    kDefPushButton,  // Enter presses it
    kPushButton,
    kBlackRect,  // a filled rectangle, used as a line
    kIcon,       // the icon resource named by text
};

// Positions and sizes in dialog units.
struct ControlTemplate {
    ControlKind kind = ControlKind::kStatic;
    int id = -1;  // -1: no identifier
    int x = 0, y = 0, cx = 0, cy = 0;
    const char* text = "";
    DWORD style = 0;  // WS_TABSTOP, WS_BORDER, ES_AUTOHSCROLL
};

struct DialogTemplate {
    DWORD style = WS_POPUP;  // WS_CAPTION for a caption, DS_MODALFRAME for a frame
    int x = 0, y = 0, cx = 0, cy = 0;
    const char* caption = "";
    const ControlTemplate* controls = nullptr;
    int control_count = 0;
};

// The resource script: what an instance's DialogBox(instance, id) finds.
void AddDialogResource(HINSTANCE instance, WORD id, const DialogTemplate* tpl);

// Runs the dialog modally; the result is what EndDialog was given, -1 when
// the template is missing.
int DialogBox(HINSTANCE instance, WORD template_id, HWND owner, FARPROC dialog_proc);
// Takes the dialog off the screen at once; DialogBox returns when the
// procedure that called this has returned.
void EndDialog(HWND dialog, int result);
HWND GetDlgItem(HWND dialog, int id);
void SetDlgItemText(HWND dialog, int id, const char* text);
// Copies at most max - 1 characters and a terminator; returns the length.
int GetDlgItemText(HWND dialog, int id, char* buffer, int max);
LONG SendDlgItemMessage(HWND dialog, int id, WORD message, WORD wParam, LONG lParam);
BOOL CheckDlgButton(HWND dialog, int id, WORD check);
WORD IsDlgButtonChecked(HWND dialog, int id);
// Fills the static control static_id with the current drive and directory
// ("C:\PICS"); the pattern, list box and attributes choose a file list,
// which these dialogs do not have (list_box_id 0).
int DlgDirList(HWND dialog, char* pattern, int list_box_id, int static_id, WORD attributes);

// ---- message boxes and the beep ----------------------------------------------------------
enum : WORD {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
};
int MessageBox(HWND owner, const char* text, const char* caption, WORD type);
void MessageBeep(WORD type);

// ---- the cursor -------------------------------------------------------------------------
struct POINT {
    int x = 0;
    int y = 0;
    bool operator==(const POINT&) const = default;
};
void GetCursorPos(POINT& point);
void SetCursorPos(int x, int y);
// Returns the shape it replaced.
HCURSOR SetCursor(HCURSOR cursor);
// The show count: the pointer is visible while it is 0 or more. Returns the
// new count.
int ShowCursor(BOOL show);

// ---- enumeration ----------------------------------------------------------------------------
// Top-level windows, the desktop's (other programs) as well as our own.
BOOL EnumWindows(FARPROC enum_proc, LONG lParam);
BOOL EnumChildWindows(HWND parent, FARPROC enum_proc, LONG lParam);

// ---- hooks ------------------------------------------------------------------------------------
enum : int { WH_KEYBOARD = 2 };
enum : int { HC_ACTION = 0 };
// Installs the hook in front of the chain and returns the one it displaced
// (0 when it is the first), for the hook to pass to DefHookProc.
FARPROC SetWindowsHook(int id, FARPROC hook);
BOOL UnhookWindowsHook(int id, FARPROC hook);
// Calls the next hook of the chain (*next), or answers 0 when there is none.
DWORD DefHookProc(int code, WORD wParam, LONG lParam, FARPROC* next);

// ---- KERNEL -------------------------------------------------------------------------------------
// A callable instance of an exported procedure; nullptr when the system has
// no room for another (see backend.h for the limit).
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
// Low byte the major version, next byte the minor version.
DWORD GetVersion();

struct OFSTRUCT {
    BYTE cBytes = sizeof(OFSTRUCT);
    BYTE fFixedDisk = 1;
    WORD nErrCode = 0;  // a DOS error number
    char szPathName[128] = {};
};
enum : WORD {
    OF_READ = 0x0000,
    OF_READWRITE = 0x0002,
    OF_PARSE = 0x0100,
    OF_CREATE = 0x1000,
    OF_EXIST = 0x4000,
};
using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
// OF_PARSE fills szPathName with the full name and touches no file; OF_EXIST
// opens (for writing too with OF_READWRITE) and closes; OF_CREATE creates (emptying an existing
// file) and closes. Returns HFILE_ERROR with nErrCode on failure.
HFILE OpenFile(const char* name, OFSTRUCT& of, WORD style);

// DOS calls 3Ch, 40h, 3Eh as a library makes them: each answers with the
// DOS error number (0 = success). Names go through the same drive letters
// as the DOS programs (DOS_DRIVES; plain names are in the current directory).
WORD DosCreate(const char* name, WORD attributes, int& handle);
// done may be less than size with no error when the disk is full.
WORD DosWrite(int handle, const void* data, std::size_t size, std::size_t& done);
WORD DosClose(int handle);
// 3Dh open (mode 0 read, 1 write, 2 both), 42h seek (from 0 the start, 1
// here, 2 the end; the new position in position), 41h delete, 43h get
// attributes, 56h rename (never over a name that exists), 68h commit (what
// the handle wrote is on the disk).
WORD DosOpen(const char* name, WORD mode, int& handle);
WORD DosSeek(int handle, long offset, WORD from, DWORD& position);
WORD DosDelete(const char* name);
WORD DosGetAttributes(const char* name, WORD& attributes);
WORD DosRename(const char* from, const char* to);
WORD DosCommit(int handle);

// ---- GDI ----------------------------------------------------------------------------------------
enum : int { HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24 };
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
int GetDeviceCaps(HDC dc, int index);

// ---- the display adapter ---------------------------------------------------------------------
// The display driver keeps adapter memory (platform/vga) showing the
// screen; a reader calls this before it reads the adapter so that all the
// driver has to draw is in memory (the desktop's pending drawing included).
void SyncDisplayAdapter();

}  // namespace win16
