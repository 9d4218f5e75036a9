/*
 * Gives keys their names on the US layout by searching a constant table of scan codes.
 */
#include "platform/pc/scan_codes.h"

namespace pc {
namespace {

struct Named {
    uint8_t scan;
    const char* name;
};

// Letters are named in upper case and other one-character keys by their unshifted character, which
// the keymap tests compare with the layout table.
constexpr Named kNames[] = {
    {kScanEsc, "Esc"},
    {kScan1, "1"},
    {kScan2, "2"},
    {kScan3, "3"},
    {kScan4, "4"},
    {kScan5, "5"},
    {kScan6, "6"},
    {kScan7, "7"},
    {kScan8, "8"},
    {kScan9, "9"},
    {kScan0, "0"},
    {kScanMinus, "-"},
    {kScanEquals, "="},
    {kScanBackspace, "Backspace"},
    {kScanTab, "Tab"},
    {kScanQ, "Q"},
    {kScanW, "W"},
    {kScanE, "E"},
    {kScanR, "R"},
    {kScanT, "T"},
    {kScanY, "Y"},
    {kScanU, "U"},
    {kScanI, "I"},
    {kScanO, "O"},
    {kScanP, "P"},
    {kScanLeftBracket, "["},
    {kScanRightBracket, "]"},
    {kScanEnter, "Enter"},
    {kScanCtrl, "Ctrl"},
    {kScanA, "A"},
    {kScanS, "S"},
    {kScanD, "D"},
    {kScanF, "F"},
    {kScanG, "G"},
    {kScanH, "H"},
    {kScanJ, "J"},
    {kScanK, "K"},
    {kScanL, "L"},
    {kScanSemicolon, ";"},
    {kScanQuote, "'"},
    {kScanBackquote, "`"},
    {kScanLeftShift, "Left Shift"},
    {kScanBackslash, "\\"},
    {kScanZ, "Z"},
    {kScanX, "X"},
    {kScanC, "C"},
    {kScanV, "V"},
    {kScanB, "B"},
    {kScanN, "N"},
    {kScanM, "M"},
    {kScanComma, ","},
    {kScanPeriod, "."},
    {kScanSlash, "/"},
    {kScanRightShift, "Right Shift"},
    {kScanPadStar, "Keypad *"},
    {kScanAlt, "Alt"},
    {kScanSpace, "Space"},
    {kScanCapsLock, "Caps Lock"},
    {kScanF1, "F1"},
    {kScanF2, "F2"},
    {kScanF3, "F3"},
    {kScanF4, "F4"},
    {kScanF5, "F5"},
    {kScanF6, "F6"},
    {kScanF7, "F7"},
    {kScanF8, "F8"},
    {kScanF9, "F9"},
    {kScanF10, "F10"},
    {kScanNumLock, "Num Lock"},
    {kScanScrollLock, "Scroll Lock"},
    {kScanHome, "Home"},
    {kScanUp, "Up"},
    {kScanPgUp, "PgUp"},
    {kScanPadMinus, "Keypad -"},
    {kScanLeft, "Left"},
    {kScanPad5, "Keypad 5"},
    {kScanRight, "Right"},
    {kScanPadPlus, "Keypad +"},
    {kScanEnd, "End"},
    {kScanDown, "Down"},
    {kScanPgDn, "PgDn"},
    {kScanIns, "Ins"},
    {kScanDel, "Del"},
    {kScanSysRq, "SysRq"},
    {kScanLessThan, "<"},
    {kScanF11, "F11"},
    {kScanF12, "F12"},
};

}  // namespace

// Expects a make code: a release byte such as 0x81 finds nothing and gives "?", so kScanRelease
// must be masked off first. Keystroke codes for combinations do not belong here either, as they
// can share a number with a key: kKeyShiftF1 is 0x54 and would come back as "SysRq". The names are
// string literals, so the pointer stays valid and must not be freed.
const char* ScanName(uint8_t scan) {
    for (const Named& n : kNames)
        if (n.scan == scan) return n.name;
    return "?";
}

}  // namespace pc
