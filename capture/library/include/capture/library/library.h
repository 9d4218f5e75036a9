// The capture library's user side: its start and end, the system-wide
// keyboard hook that watches for the trigger keys, the Save-as dialog and
// the repaint pass before the screen is read. The two builds differ only in
// the Space combination and the beep after a capture.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/win16.h"

namespace capture {

enum class Build : uint8_t {
    kKestDll,   // for Windows 2.x
    kKest3Dll,  // for Windows 3.0
};

// The trigger state bits of the tracked keys.
enum : uint8_t {
    kBitAlt = 0x01,
    kBitCtrl = 0x02,
    kBitShift = 0x04,
    kBitKeypadMinus = 0x08,
    kBitBackspace = 0x10,
    kBitSpace = 0x20,  // KEST3DLL only
};
// Virtual keys of the tracked keys.
enum : win16::WORD {
    kVkBackspace = 0x08,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,
    kVkSpace = 0x20,
    kVkSubtract = 0x6D,
};
// Ctrl+Alt+keypad minus, Ctrl+Shift+Backspace, Ctrl+Shift+Space.
constexpr uint8_t kTriggerMinus = kBitAlt | kBitCtrl | kBitKeypadMinus;
constexpr uint8_t kTriggerBackspace = kBitCtrl | kBitShift | kBitBackspace;
constexpr uint8_t kTriggerDedication = kBitCtrl | kBitShift | kBitSpace;

// The bit of a tracked key in this build, 0 for any other key.
uint8_t TrackedBit(win16::WORD virtual_key, Build build);

// Controls of the Save-as dialog (resource 1).
enum : int {
    kSaveDialog = 1,
    kIdFileName = 700,
    kIdWithCursor = 200,
    kIdDisplayName = 500,
    kIdDirectory = 501,
    kIdCapture = 100,
    kIdCancel = 101,
};
constexpr int kFileNameChars = 80;

extern const char kCaption[];  // "Zentrope Windows Capture"

struct LibraryState {
    Build build = Build::kKest3Dll;
    win16::HINSTANCE instance = 0;
    win16::FARPROC hook_instance = nullptr;
    win16::FARPROC previous_hook = nullptr;
    win16::FARPROC dialog_instance = nullptr;
    win16::FARPROC repaint_instance = nullptr;
    win16::WORD video_mode_id = 0;
    char display_name[30] = "";
    // 80 characters typed plus a forced ".GX2".
    char file_name[kFileNameChars + 4 + 1] = "Untitled.GX2";
    bool with_cursor = false;
    bool saved_option = false;
    win16::POINT saved_pointer;
    win16::HCURSOR saved_cursor = 0;
    uint8_t trigger_state = 0;
    bool dialog_active = false;
    char message[kFileNameChars + 4 + 32] = "";
};
LibraryState& Library();
void ResetLibrary();

// The library's entry at load: keeps the instance and the build, enters
// its dialog resource. Returns true.
win16::BOOL LibMain(win16::HINSTANCE instance, Build build);

// The extension forcing of the Save-as dialog, in place: the last '.' from
// the end down to the second character and all behind it becomes ".GX2",
// or ".GX2" is appended. buffer holds at least strlen + 5 bytes.
void ForceExtension(char* name);

}  // namespace capture
