/*
 * Turns a scan code into a printable key name by direct table lookup, with "?" for codes that have
 * no name.
 */
#include "key_names.h"

namespace keycheck {
namespace {
// The position is the scan code, eight to a row: 0x1E is row 3, column 6, "A". Inserting or
// removing an entry shifts all names after it.
const char* const kNames[0x59] = {
    "?",    "Esc",   "1",          "2",    "3",        "4",        "5",           "6",
    "7",    "8",     "9",          "0",    "-",        "=",        "Backspace",   "Tab",
    "Q",    "W",     "E",          "R",    "T",        "Y",        "U",           "I",
    "O",    "P",     "[",          "]",    "Enter",    "Ctrl",     "A",           "S",
    "D",    "F",     "G",          "H",    "J",        "K",        "L",           ";",
    "'",    "`",     "Left Shift", "\\",   "Z",        "X",        "C",           "V",
    "B",    "N",     "M",          ",",    ".",        "/",        "Right Shift", "Keypad *",
    "Alt",  "Space", "Caps Lock",  "F1",   "F2",       "F3",       "F4",          "F5",
    "F6",   "F7",    "F8",         "F9",   "F10",      "Num Lock", "Scroll Lock", "Home",
    "Up",   "PgUp",  "Keypad -",   "Left", "Keypad 5", "Right",    "Keypad +",    "End",
    "Down", "PgDn",  "Ins",        "Del",  "?",        "?",        "?",           "F11",
    "F12",
};
}  // namespace

const char* KeyName(uint8_t scan) {
    // Codes from 0x59 up lie past the table. The result points to a string literal, so callers
    // must not free it.
    return scan < sizeof kNames / sizeof kNames[0] ? kNames[scan] : "?";
}

}  // namespace keycheck
