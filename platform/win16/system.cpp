#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/win16/backend.h"
#include "platform/win16/win16.h"
#include "private/state.h"

namespace win16 {

using namespace internal;

// ---- message boxes, beep, cursor ---------------------------------------------------

int MessageBox(HWND owner, const char* text, const char* caption, WORD type) {
    // With no backend to ask, the box counts as confirmed, even one that offers Cancel.
    if (!B().message_box) return IDOK;
    const int answer = B().message_box(owner, text ? text : "", caption ? caption : "", type);
    // OK alone has no other answer, whatever closed the box.
    if ((type & 0x0F) == MB_OK) return IDOK;
    // Any answer but IDOK, such as one for a closed box, becomes Cancel.
    return answer == IDOK ? IDOK : IDCANCEL;
}

void MessageBeep(WORD) {
    if (B().beep) B().beep();
}

void GetCursorPos(POINT& point) {
    // Cleared first, so without a backend the caller reads 0,0 and not its old values.
    point = {};
    if (B().get_cursor_pos) B().get_cursor_pos(point);
}

void SetCursorPos(int x, int y) {
    if (B().set_cursor_pos) B().set_cursor_pos(x, y);
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR was = S().cursor;
    S().cursor = cursor;
    if (B().cursor_shape) B().cursor_shape(cursor);
    return was;
}

int ShowCursor(BOOL show) {
    const bool was_visible = S().show_count >= 0;
    S().show_count += show ? 1 : -1;
    const bool visible = S().show_count >= 0;
    // Two hides from 0 give -1 and -2 but one callback, at the first; the show that returns the
    // count to 0 makes the next.
    if (visible != was_visible && B().cursor_visible) B().cursor_visible(visible);
    return S().show_count;
}

int CursorShowCount() {
    return S().show_count;
}

HCURSOR CurrentCursor() {
    return S().cursor;
}

// ---- hooks --------------------------------------------------------------------------

FARPROC SetWindowsHook(int id, FARPROC hook) {
    if (id != WH_KEYBOARD || !hook) return nullptr;
    FARPROC previous = nullptr;
    // The search must precede the insert: afterwards it would find the new hook itself, which
    // would then call itself through DefHookProc.
    for (const HookEntry& h : S().hooks) {
        if (h.id == id) {
            previous = h.proc;
            break;
        }
    }
    S().hooks.insert(S().hooks.begin(), {id, hook});
    return previous;
}

BOOL UnhookWindowsHook(int id, FARPROC hook) {
    auto& hooks = S().hooks;
    // Of equal entries the latest installed goes first. The next pointers that other hooks hold
    // stay as they are, which is why DefHookProc checks them.
    auto it = std::find_if(hooks.begin(), hooks.end(),
                           [&](const HookEntry& h) { return h.id == id && h.proc == hook; });
    if (it == hooks.end()) return FALSE;
    hooks.erase(it);
    return TRUE;
}

DWORD DefHookProc(int code, WORD wParam, LONG lParam, FARPROC* next) {
    if (!next || !*next) return 0;
    // A hook that has been removed since is not called.
    const bool installed = std::any_of(S().hooks.begin(), S().hooks.end(),
                                       [&](const HookEntry& h) { return h.proc == *next; });
    if (!installed) return 0;
    return reinterpret_cast<HOOKPROC>(*next)(code, wParam, lParam);
}

bool DeliverKey(WORD virtual_key, LONG key_data) {
    for (const HookEntry& h : S().hooks) {
        if (h.id == WH_KEYBOARD) {
            // Returns straight after the call, so a hook may add or remove hooks without upsetting
            // this loop. Nonzero means the hook took the key.
            return reinterpret_cast<HOOKPROC>(h.proc)(HC_ACTION, virtual_key, key_data) != 0;
        }
    }
    return false;
}

LONG KeyDataFor(bool down, BYTE scan_code) {
    // Low word is the repeat count 1, bits 16 to 23 the scan code: 0x1E gives 0x001E0001 down and
    // 0xC01E0001 up, which is negative as a LONG.
    DWORD data = 1 | (static_cast<DWORD>(scan_code) << 16);
    if (!down) data |= 0xC0000000u;  // previous state down, transition up
    return static_cast<LONG>(data);
}

// ---- KERNEL ----------------------------------------------------------------------------

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    // The procedure itself serves as its instance; the list exists to count them. The same
    // procedure made twice takes two places and needs two frees.
    if (!proc || static_cast<int>(S().instances.size()) >= S().instance_room) return nullptr;
    S().instances.push_back(proc);
    return proc;
}

void FreeProcInstance(FARPROC proc) {
    auto it = std::find(S().instances.begin(), S().instances.end(), proc);
    if (it != S().instances.end()) S().instances.erase(it);
}

void SetProcInstanceRoom(int room) {
    S().instance_room = room;
}

DWORD GetVersion() {
    // Version 2.11 gives 0x0B02.
    return static_cast<DWORD>(S().module.windows_major) |
           (static_cast<DWORD>(S().module.windows_minor) << 8);
}

namespace {

// What DOS accepts in a name: no wildcards, no separators, no device
// punctuation, at most one dot, nothing below a space.
bool ValidComponent(const std::string& part) {
    if (part == "." || part == "..") return true;
    if (part.empty()) return false;
    int dots = 0;
    for (unsigned char ch : part) {
        // strchr would also match a zero byte, but the test for control characters catches that
        // first. The backslash is absent because ParseName has already split on it.
        if (ch < 0x20 || std::strchr("\"*+,/:;<=>?[]|", ch)) return false;
        if (ch == '.') ++dots;
    }
    return dots <= 1 && part.front() != '.';
}

// DOS's character devices: the name with any extension is the device.
bool IsDevice(const std::string& part) {
    std::string base = part.substr(0, part.find('.'));
    for (char& ch : base) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    static const char* const kDevices[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                                           "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    for (const char* d : kDevices) {
        if (base == d) return true;
    }
    return false;
}

// The full name OpenFile reports ("C:\PICS\SHOT.GX2"), or an error.
WORD ParseName(const std::string& name, std::string& full) {
    std::string rest = name;
    int drive = dos::CurrentDrive();
    if (rest.size() >= 2 && rest[1] == ':') {
        const char letter = static_cast<char>(rest[0] & ~0x20);
        if (letter < 'A' || letter > 'Z') return dos::kInvalidDrive;
        drive = letter - 'A';
        if (!dos::DriveExists(drive)) return dos::kInvalidDrive;
        rest = rest.substr(2);
    }
    std::replace(rest.begin(), rest.end(), '/', '\\');
    std::vector<std::string> parts;
    if (rest.empty() || rest[0] != '\\') {
        std::string cwd;
        if (dos::GetCurrentDir(drive, cwd) != dos::kOk) return dos::kInvalidDrive;
        std::size_t at = 0;
        while (!cwd.empty() && at <= cwd.size()) {
            const std::size_t end = cwd.find('\\', at);
            parts.push_back(cwd.substr(at, end == std::string::npos ? end : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    std::size_t at = 0;
    bool last_is_name = false;
    while (at <= rest.size()) {
        const std::size_t end = rest.find('\\', at);
        const std::string part = rest.substr(at, end == std::string::npos ? end : end - at);
        last_is_name = end == std::string::npos;
        if (!part.empty()) {
            if (!ValidComponent(part)) return dos::kFileNotFound;
            // A device is no file to open or make: a picture written to the
            // console or the printer port, or to nothing, is lost.
            if (last_is_name && IsDevice(part)) return dos::kFileNotFound;
            if (part == "..") {
                if (parts.empty()) return dos::kPathNotFound;
                parts.pop_back();
            } else if (part != ".") {
                std::string upper = part;
                for (char& ch : upper) {
                    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
                }
                parts.push_back(upper);
            }
        } else if (last_is_name) {
            return dos::kFileNotFound;  // a name that ends in a separator names no file
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (parts.empty()) return dos::kFileNotFound;
    full = std::string(1, static_cast<char>('A' + drive)) + ":";
    for (const std::string& p : parts) full += "\\" + p;
    if (full.size() >= sizeof(OFSTRUCT::szPathName)) return dos::kPathNotFound;
    return dos::kOk;
}

}  // namespace

HFILE OpenFile(const char* name, OFSTRUCT& of, WORD style) {
    of.nErrCode = 0;
    std::string full;
    const WORD parse = ParseName(name ? name : "", full);
    if (parse != dos::kOk) {
        of.nErrCode = parse;
        return HFILE_ERROR;
    }
    std::strcpy(of.szPathName, full.c_str());
    if (style & OF_PARSE) return 0;
    dos::Handle h = -1;
    WORD error = 0;
    if (style & OF_CREATE) {
        error = dos::Create(full, 0, h);
    } else {
        error = dos::Open(full, (style & OF_READWRITE) ? dos::kReadWrite : dos::kRead, h);
    }
    if (error != dos::kOk) {
        of.nErrCode = error;
        return HFILE_ERROR;
    }
    if (style & (OF_EXIST | OF_CREATE)) {
        dos::Close(h);
        return 1;
    }
    return h;
}

WORD DosCreate(const char* name, WORD attributes, int& handle) {
    dos::Handle h = -1;
    const WORD error = dos::Create(name ? name : "", static_cast<uint8_t>(attributes), h);
    // On failure the caller's handle keeps its old value.
    if (error == dos::kOk) handle = h;
    return error;
}

WORD DosWrite(int handle, const void* data, std::size_t size, std::size_t& done) {
    done = 0;
    if (size == 0) return dos::kOk;  // DOS would cut the file here: nothing asks for that
    return dos::Write(handle, data, size, done);
}

WORD DosClose(int handle) {
    return dos::Close(handle);
}

WORD DosOpen(const char* name, WORD mode, int& handle) {
    if (mode > dos::kReadWrite) return dos::kInvalidAccessCode;
    dos::Handle h = -1;
    const WORD error = dos::Open(name ? name : "", static_cast<dos::OpenMode>(mode), h);
    if (error == dos::kOk) handle = h;
    return error;
}

WORD DosSeek(int handle, long offset, WORD from, DWORD& position) {
    if (from > dos::kFromEnd) return 1;  // invalid function
    uint32_t at = 0;
    const WORD error = dos::Seek(handle, offset, static_cast<dos::SeekFrom>(from), at);
    if (error == dos::kOk) position = at;
    return error;
}

WORD DosDelete(const char* name) {
    return dos::Delete(name ? name : "");
}

WORD DosGetAttributes(const char* name, WORD& attributes) {
    uint8_t a = 0;
    const WORD error = dos::GetAttributes(name ? name : "", a);
    if (error == dos::kOk) attributes = a;
    return error;
}

WORD DosRename(const char* from, const char* to) {
    return dos::Rename(from ? from : "", to ? to : "");
}

WORD DosCommit(int handle) {
    return dos::Commit(handle);
}

// ---- GDI and the display ---------------------------------------------------------------------

HDC GetDC(HWND) {
    return NewHandle();
}

int ReleaseDC(HWND, HDC) {
    return 1;
}

int GetDeviceCaps(HDC, int index) {
    return B().device_caps ? B().device_caps(index) : 0;
}

void SyncDisplayAdapter() {
    if (B().sync_display) B().sync_display();
}

}  // namespace win16
