/*
 * Translates between scan codes, characters and BIOS keystrokes with two constant tables, one for
 * keys that type a character and one for extended keys. KeystrokeFor tries the character table,
 * then the extended table, then a switch for the few keys in neither, such as Esc and Enter.
 * ScanForChar reads the character table the other way. Nothing here is changed at run time, so
 * both can be called from different threads.
 */
#include "platform/pc/keymap.h"

namespace pc {
namespace {

// Characters of the main block by scan code: plain and with Shift.
struct CharKey {
    uint8_t scan;
    char plain;
    char shifted;
};
constexpr CharKey kCharKeys[] = {
    {kScan1, '1', '!'},          {kScan2, '2', '@'},           {kScan3, '3', '#'},
    {kScan4, '4', '$'},          {kScan5, '5', '%'},           {kScan6, '6', '^'},
    {kScan7, '7', '&'},          {kScan8, '8', '*'},           {kScan9, '9', '('},
    {kScan0, '0', ')'},          {kScanMinus, '-', '_'},       {kScanEquals, '=', '+'},
    {kScanQ, 'q', 'Q'},          {kScanW, 'w', 'W'},           {kScanE, 'e', 'E'},
    {kScanR, 'r', 'R'},          {kScanT, 't', 'T'},           {kScanY, 'y', 'Y'},
    {kScanU, 'u', 'U'},          {kScanI, 'i', 'I'},           {kScanO, 'o', 'O'},
    {kScanP, 'p', 'P'},          {kScanLeftBracket, '[', '{'}, {kScanRightBracket, ']', '}'},
    {kScanA, 'a', 'A'},          {kScanS, 's', 'S'},           {kScanD, 'd', 'D'},
    {kScanF, 'f', 'F'},          {kScanG, 'g', 'G'},           {kScanH, 'h', 'H'},
    {kScanJ, 'j', 'J'},          {kScanK, 'k', 'K'},           {kScanL, 'l', 'L'},
    {kScanSemicolon, ';', ':'},  {kScanQuote, '\'', '"'},      {kScanBackquote, '`', '~'},
    {kScanBackslash, '\\', '|'}, {kScanZ, 'z', 'Z'},           {kScanX, 'x', 'X'},
    {kScanC, 'c', 'C'},          {kScanV, 'v', 'V'},           {kScanB, 'b', 'B'},
    {kScanN, 'n', 'N'},          {kScanM, 'm', 'M'},           {kScanComma, ',', '<'},
    {kScanPeriod, '.', '>'},     {kScanSlash, '/', '?'},       {kScanSpace, ' ', ' '},
};

// Returns nullptr for a key that types no character, which sends KeystrokeFor on to the extended
// keys.
const CharKey* FindCharKey(uint8_t scan) {
    for (const CharKey& k : kCharKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

// Expects the plain column of kCharKeys, so lower case is enough.
bool IsLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// Extended keys: the scan code the BIOS reports plain, with Shift, Ctrl, Alt.
struct ExtKey {
    uint8_t scan;
    uint8_t plain, shifted, ctrl, alt;
};
// The codes for F1 to F10 run in sequence, so each is a base plus an offset: Ctrl-F3 is 0x5E + 2 =
// 0x60. The cursor keys repeat their own code under Shift, so a program cannot tell Shift-Home
// from Home by the keystroke.
constexpr ExtKey kExtKeys[] = {
    {kScanF1, kScanF1, kKeyShiftF1 + 0, kKeyCtrlF1 + 0, kKeyAltF1 + 0},
    {kScanF2, kScanF2, kKeyShiftF1 + 1, kKeyCtrlF1 + 1, kKeyAltF1 + 1},
    {kScanF3, kScanF3, kKeyShiftF1 + 2, kKeyCtrlF1 + 2, kKeyAltF1 + 2},
    {kScanF4, kScanF4, kKeyShiftF1 + 3, kKeyCtrlF1 + 3, kKeyAltF1 + 3},
    {kScanF5, kScanF5, kKeyShiftF1 + 4, kKeyCtrlF1 + 4, kKeyAltF1 + 4},
    {kScanF6, kScanF6, kKeyShiftF1 + 5, kKeyCtrlF1 + 5, kKeyAltF1 + 5},
    {kScanF7, kScanF7, kKeyShiftF1 + 6, kKeyCtrlF1 + 6, kKeyAltF1 + 6},
    {kScanF8, kScanF8, kKeyShiftF1 + 7, kKeyCtrlF1 + 7, kKeyAltF1 + 7},
    {kScanF9, kScanF9, kKeyShiftF1 + 8, kKeyCtrlF1 + 8, kKeyAltF1 + 8},
    {kScanF10, kScanF10, kKeyShiftF1 + 9, kKeyCtrlF1 + 9, kKeyAltF1 + 9},
    {kScanF11, kKeyF11, kKeyShiftF11, kKeyCtrlF11, kKeyAltF11},
    {kScanF12, kKeyF12, kKeyShiftF12, kKeyCtrlF12, kKeyAltF12},
    {kScanHome, kScanHome, kScanHome, kKeyCtrlHome, kKeyAltHome},
    {kScanUp, kScanUp, kScanUp, kKeyCtrlUp, kKeyAltUp},
    {kScanPgUp, kScanPgUp, kScanPgUp, kKeyCtrlPgUp, kKeyAltPgUp},
    {kScanLeft, kScanLeft, kScanLeft, kKeyCtrlLeft, kKeyAltLeft},
    {kScanRight, kScanRight, kScanRight, kKeyCtrlRight, kKeyAltRight},
    {kScanEnd, kScanEnd, kScanEnd, kKeyCtrlEnd, kKeyAltEnd},
    {kScanDown, kScanDown, kScanDown, kKeyCtrlDown, kKeyAltDown},
    {kScanPgDn, kScanPgDn, kScanPgDn, kKeyCtrlPgDn, kKeyAltPgDn},
    {kScanIns, kScanIns, kScanIns, kKeyCtrlIns, kKeyAltIns},
    {kScanDel, kScanDel, kScanDel, kKeyCtrlDel, kKeyAltDel},
};

}  // namespace

// Sets out.scan before the key is looked up, so out is changed even when the result is false and
// counts only on true. When several modifiers are held, Alt wins over Ctrl and Ctrl over Shift,
// except where a key below ignores them.
bool KeystrokeFor(uint8_t scan, Modifiers mods, Keystroke& out) {
    out.scan = scan;
    if (const CharKey* k = FindCharKey(scan)) {
        // The digit row is moved by its distance from the 1 key: Alt-= gives 0x78 + (0x0D - 0x02)
        // = 0x83. Other keys keep their own scan code.
        if (mods.alt) {
            // Alt with a letter or digit gives no character; the BIOS moves
            // the digit row's codes to 0x78..0x83.
            if (scan >= kScan1 && scan <= kScanEquals)
                out.scan = static_cast<uint8_t>(kKeyAlt1 + (scan - kScan1));
            out.ch = 0;
            // Alt-Space is the one character key with Alt that gives no keystroke.
            return scan != kScanSpace;
        }
        if (mods.ctrl) {
            // Ctrl with a letter gives its place in the alphabet: Ctrl-Q is 'q' - 'a' + 1 = 17.
            // Shift makes no difference.
            if (IsLetter(k->plain)) {
                out.ch = static_cast<uint8_t>(k->plain - 'a' + 1);
                return true;
            }
            switch (k->plain) {
                case '[': out.ch = 0x1B; return true;
                case '\\': out.ch = 0x1C; return true;
                case ']': out.ch = 0x1D; return true;
                case '-': out.ch = 0x1F; return true;
                case '6': out.ch = 0x1E; return true;
                // The character is 0, as for an extended key, so only the scan code 0x03 tells
                // Ctrl-2 apart.
                case '2':
                    out.ch = 0;
                    out.scan = kScan2;
                    return true;
                case ' ': out.ch = ' '; return true;
                default: return false;
            }
        }
        out.ch = static_cast<uint8_t>(mods.shift ? k->shifted : k->plain);
        return true;
    }
    for (const ExtKey& k : kExtKeys) {
        if (k.scan != scan) continue;
        out.ch = 0;
        out.scan = mods.alt ? k.alt : mods.ctrl ? k.ctrl : mods.shift ? k.shifted : k.plain;
        return true;
    }
    switch (scan) {
        case kScanEsc: out.ch = 27; return true;
        case kScanBackspace:
            out.ch = mods.alt    ? 0
                     : mods.ctrl ? 0x7F
                                 : 8;  // Alt: an extended key, as the BIOS gives
            return true;
        // Shift-Tab keeps Tab's scan code and differs from Tab only in having character 0.
        case kScanTab:
            if (mods.shift) {
                out.ch = 0;
                return true;
            }
            out.ch = 9;
            return true;
        case kScanEnter: out.ch = mods.ctrl ? 10 : 13; return true;
        case kScanPadMinus: out.ch = '-'; return true;
        case kScanPadPlus: out.ch = '+'; return true;
        case kScanPad5: return false;
        // Shift, Ctrl, Alt and the locks end here.
        default: return false;
    }
}

// Leaves scan and shift untouched when it returns false.
bool ScanForChar(uint8_t ch, uint8_t& scan, bool& shift) {
    for (const CharKey& k : kCharKeys) {
        // The plain column is tested first, so Space, which has ' ' in both columns, comes back
        // without Shift.
        if (k.plain == static_cast<char>(ch)) {
            scan = k.scan;
            shift = false;
            return true;
        }
        if (k.shifted == static_cast<char>(ch)) {
            scan = k.scan;
            shift = true;
            return true;
        }
    }
    // Control characters are not in kCharKeys; these four have keys of their own, and others, such
    // as 10, give false.
    switch (ch) {
        case 27: scan = kScanEsc; break;
        case 8: scan = kScanBackspace; break;
        case 9: scan = kScanTab; break;
        case 13: scan = kScanEnter; break;
        default: return false;
    }
    shift = false;
    return true;
}

}  // namespace pc
