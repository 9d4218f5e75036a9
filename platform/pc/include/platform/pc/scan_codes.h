// The PC keyboard's scan codes (set 1, as the keyboard controller gives them
// at port 0x60), by the key's place on the US layout, and the codes the BIOS
// puts in a keystroke for combinations that have none of their own. The
// programs, the backends and the tests name keys with these, never numbers.
#pragma once

#include <cstdint>

namespace pc {

// Make codes; the break code is the make code | kScanRelease.
enum : uint8_t {
    kScanEsc = 0x01,
    kScan1 = 0x02,
    kScan2 = 0x03,
    kScan3 = 0x04,
    kScan4 = 0x05,
    kScan5 = 0x06,
    kScan6 = 0x07,
    kScan7 = 0x08,
    kScan8 = 0x09,
    kScan9 = 0x0A,
    kScan0 = 0x0B,
    kScanMinus = 0x0C,
    kScanEquals = 0x0D,
    kScanBackspace = 0x0E,
    kScanTab = 0x0F,
    kScanQ = 0x10,
    kScanW = 0x11,
    kScanE = 0x12,
    kScanR = 0x13,
    kScanT = 0x14,
    kScanY = 0x15,
    kScanU = 0x16,
    kScanI = 0x17,
    kScanO = 0x18,
    kScanP = 0x19,
    kScanLeftBracket = 0x1A,
    kScanRightBracket = 0x1B,
    kScanEnter = 0x1C,
    kScanCtrl = 0x1D,
    kScanA = 0x1E,
    kScanS = 0x1F,
    kScanD = 0x20,
    kScanF = 0x21,
    kScanG = 0x22,
    kScanH = 0x23,
    kScanJ = 0x24,
    kScanK = 0x25,
    kScanL = 0x26,
    kScanSemicolon = 0x27,
    kScanQuote = 0x28,
    kScanBackquote = 0x29,
    kScanLeftShift = 0x2A,
    kScanBackslash = 0x2B,
    kScanZ = 0x2C,
    kScanX = 0x2D,
    kScanC = 0x2E,
    kScanV = 0x2F,
    kScanB = 0x30,
    kScanN = 0x31,
    kScanM = 0x32,
    kScanComma = 0x33,
    kScanPeriod = 0x34,
    kScanSlash = 0x35,
    kScanRightShift = 0x36,
    kScanPadStar = 0x37,
    kScanAlt = 0x38,
    kScanSpace = 0x39,
    kScanCapsLock = 0x3A,
    kScanF1 = 0x3B,
    kScanF2 = 0x3C,
    kScanF3 = 0x3D,
    kScanF4 = 0x3E,
    kScanF5 = 0x3F,
    kScanF6 = 0x40,
    kScanF7 = 0x41,
    kScanF8 = 0x42,
    kScanF9 = 0x43,
    kScanF10 = 0x44,
    kScanNumLock = 0x45,
    kScanScrollLock = 0x46,
    kScanHome = 0x47,  // keypad 7
    kScanUp = 0x48,    // keypad 8
    kScanPgUp = 0x49,  // keypad 9
    kScanPadMinus = 0x4A,
    kScanLeft = 0x4B,  // keypad 4
    kScanPad5 = 0x4C,
    kScanRight = 0x4D,  // keypad 6
    kScanPadPlus = 0x4E,
    kScanEnd = 0x4F,   // keypad 1
    kScanDown = 0x50,  // keypad 2
    kScanPgDn = 0x51,  // keypad 3
    kScanIns = 0x52,   // keypad 0
    kScanDel = 0x53,   // keypad .
    kScanSysRq = 0x54,
    kScanLessThan = 0x56,  // the key between left Shift and Z on 102-key keyboards
    kScanF11 = 0x57,
    kScanF12 = 0x58,
};

// Bit 7 of the scan byte: the key went up.
constexpr uint8_t kScanRelease = 0x80;

// The scan codes of the BIOS keystrokes (enhanced keyboard) that stand for
// a combination, the character being 0: Alt with a letter keeps the
// letter's code, these do not.
enum : uint8_t {
    kKeyShiftF1 = 0x54,  // .. Shift-F10 = 0x5D
    kKeyCtrlF1 = 0x5E,   // .. Ctrl-F10 = 0x67
    kKeyAltF1 = 0x68,    // .. Alt-F10 = 0x71
    kKeyCtrlLeft = 0x73,
    kKeyCtrlRight = 0x74,
    kKeyCtrlEnd = 0x75,
    kKeyCtrlPgDn = 0x76,
    kKeyCtrlHome = 0x77,
    kKeyAlt1 = 0x78,  // .. Alt-0 = 0x81, Alt-- = 0x82, Alt-= = 0x83
    kKeyCtrlPgUp = 0x84,
    kKeyF11 = 0x85,
    kKeyF12 = 0x86,
    kKeyShiftF11 = 0x87,
    kKeyShiftF12 = 0x88,
    kKeyCtrlF11 = 0x89,
    kKeyCtrlF12 = 0x8A,
    kKeyAltF11 = 0x8B,
    kKeyAltF12 = 0x8C,
    kKeyCtrlUp = 0x8D,
    kKeyCtrlDown = 0x91,
    kKeyCtrlIns = 0x92,
    kKeyCtrlDel = 0x93,
    kKeyAltHome = 0x97,
    kKeyAltUp = 0x98,
    kKeyAltPgUp = 0x99,
    kKeyAltLeft = 0x9B,
    kKeyAltRight = 0x9D,
    kKeyAltEnd = 0x9F,
    kKeyAltDown = 0xA0,
    kKeyAltPgDn = 0xA1,
    kKeyAltIns = 0xA2,
    kKeyAltDel = 0xA3,
};

// The key's name on the US layout ("Q", "Left Shift", "Keypad 5", "F10");
// "?" for a code no key sends.
const char* ScanName(uint8_t scan);

}  // namespace pc
