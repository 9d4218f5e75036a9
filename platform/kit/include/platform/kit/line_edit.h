// The line editor behind the line and number entries, as a plain record and
// a function that applies one key to it: no screen, no keyboard, so every
// editing rule can be checked on its own. entries.cpp draws and reads keys.
//
// Keys: Left/Right (Ctrl-S/Ctrl-D), Ctrl-Left/Ctrl-Right (Ctrl-A/Ctrl-F) by
// words, Home, End, Backspace, Del (Ctrl-G), Ctrl-Backspace deletes the word
// before the cursor, Ctrl-T up to the next word, Ctrl-Home to the start,
// Ctrl-End to the end, Ctrl-Y the whole line; Ctrl-W and Ctrl-U as in a
// terminal's own line editing (word before, everything before: most
// terminals cannot send Ctrl-Backspace); Ins (Ctrl-V) switches insert and
// overtype; Return accepts, Esc gives up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc/scan_codes.h"

namespace kit {

// One key as the kit reads it: a character, or character 0 and a scan code.
struct Key {
    uint8_t ch = 0;
    uint8_t scan = 0;
};
// Waits for a key and reads it whole (both halves of an extended key).
Key ReadWholeKey();

// Scan codes of the extended keys the editor knows.
enum : uint8_t {
    kScanHome = pc::kScanHome,
    kScanUp = pc::kScanUp,
    kScanPgUp = pc::kScanPgUp,
    kScanLeft = pc::kScanLeft,
    kScanRight = pc::kScanRight,
    kScanEnd = pc::kScanEnd,
    kScanDown = pc::kScanDown,
    kScanPgDn = pc::kScanPgDn,
    kScanIns = pc::kScanIns,
    kScanDel = pc::kScanDel,
    kScanCtrlLeft = pc::kKeyCtrlLeft,
    kScanCtrlRight = pc::kKeyCtrlRight,
    kScanCtrlEnd = pc::kKeyCtrlEnd,
    kScanCtrlHome = pc::kKeyCtrlHome,
};
// Characters with a meaning.
enum : uint8_t {
    kCharReturn = 13,
    kCharEsc = 27,
    kCharBackspace = 8,
    kCharCtrlBackspace = 127,
    kCharCtrlA = 1,   // word left
    kCharCtrlD = 4,   // right
    kCharCtrlF = 6,   // word right
    kCharCtrlG = 7,   // delete at the cursor
    kCharCtrlS = 19,  // left
    kCharCtrlT = 20,  // delete to the next word
    kCharCtrlU = 21,  // delete to the start
    kCharCtrlV = 22,  // insert / overtype
    kCharCtrlW = 23,  // delete the word before the cursor
    kCharCtrlY = 25,  // delete the whole line
};

struct LineEdit {
    std::string text;
    std::size_t cursor = 0;      // 0 .. text.size()
    std::size_t max_length = 0;  // typing never makes the text longer than this
    bool insert = true;          // false = overtype
    bool first_key = true;       // a printable first key replaces the text
    bool upper_case = false;     // letters become capitals as they are typed
};

// The state at the start of an entry: cursor after the text, insert mode. A
// pre-filled text longer than the field is kept whole (nothing is cut off).
LineEdit StartLineEdit(const std::string& text, std::size_t max_length, bool upper_case);

enum class EditOutcome { kEditing, kAccepted, kEscaped };
// Applies one key. Return and Esc end the edit; the caller decides what the
// text then means (trimmed on Return, the old text on Esc).
EditOutcome ApplyEditKey(LineEdit& edit, Key key);

bool IsPrintable(uint8_t ch);

}  // namespace kit
