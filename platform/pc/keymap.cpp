/*
 * Turns scan codes into BIOS keystrokes and characters back into keys, using constant tables and
 * no other state. KeystrokeFor tries the character keys first, then the extended keys, then a
 * switch for the few keys left over. ScanForChar searches the same character table the other way
 * round, so an entry changed there changes both directions together.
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
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

// Null means the key is not a character key, and KeystrokeFor then goes on to the extended table.
const CharKey* FindCharKey(uint8_t scan) {
    for (const CharKey& k : kCharKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

// Lower case is enough, because the plain column holds letters only in lower case.
bool IsLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// Extended keys: the scan code the BIOS reports plain, with Shift, Ctrl, Alt.
struct ExtKey {
    uint8_t scan;
    uint8_t plain, shifted, ctrl, alt;
};
// Each row is the key's own scan code, then the code reported for each modifier state. F12, for
// instance, is 0x58 on the keyboard but reports 0x86 plain.
constexpr ExtKey kExtKeys[] = {
    {0x3B, 0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x44, 0x5D, 0x67, 0x71}, {0x57, 0x85, 0x87, 0x89, 0x8B}, {0x58, 0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x4F, 0x75, 0x9F},
    {0x50, 0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x53, 0x93, 0xA3},
};

}  // namespace

bool KeystrokeFor(uint8_t scan, Modifiers mods, Keystroke& out) {
    // The default for every path below; branches override it only where the reported code differs.
    // It is written even when the result is false, so out has meaning only after true.
    out.scan = scan;
    if (const CharKey* k = FindCharKey(scan)) {
        // Alt is tested before Ctrl, and Ctrl before Shift, so with several held the first of
        // these decides.
        if (mods.alt) {
            // Alt with a letter or digit gives no character; the BIOS moves
            // the digit row's codes to 0x78..0x83.
            if (scan >= 0x02 && scan <= 0x0D) out.scan = static_cast<uint8_t>(scan + 0x76);
            out.ch = 0;
            // Alt with Space gives no keystroke; the other character keys do.
            return scan != 0x39;
        }
        if (mods.ctrl) {
            if (IsLetter(k->plain)) {
                // Ctrl+Q gives 'q' - 'a' + 1 = 17, whether or not Shift is held.
                out.ch = static_cast<uint8_t>(k->plain - 'a' + 1);
                return true;
            }
            switch (k->plain) {
                case '[': out.ch = 0x1B; return true;
                case '\\': out.ch = 0x1C; return true;
                case ']': out.ch = 0x1D; return true;
                case '-': out.ch = 0x1F; return true;
                case '6': out.ch = 0x1E; return true;
                // Character 0 makes this look like an extended key, so a reader has to tell it by
                // scan code 0x03.
                case '2':
                    out.ch = 0;
                    out.scan = 0x03;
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
        // The same order as for character keys: Ctrl+Shift+F1 reports the Ctrl code 0x5E, not the
        // Shift code 0x54.
        out.scan = mods.alt ? k.alt : mods.ctrl ? k.ctrl : mods.shift ? k.shifted : k.plain;
        return true;
    }
    switch (scan) {
        case kScanEsc: out.ch = 27; return true;
        case kScanBackspace: out.ch = mods.ctrl ? 0x7F : 8; return true;
        case kScanTab:
            if (mods.shift) {
                // Shift+Tab has no character of its own; programs know it by character 0 with the
                // Tab scan code.
                out.ch = 0;
                return true;
            }
            out.ch = 9;
            return true;
        case kScanEnter: out.ch = mods.ctrl ? 10 : 13; return true;
        case kScanPadMinus: out.ch = '-'; return true;
        case kScanPadPlus: out.ch = '+'; return true;
        case kScanPad5: return false;
        default: return false;
    }
}

// On false, scan and shift are left as the caller had them.
bool ScanForChar(uint8_t ch, uint8_t& scan, bool& shift) {
    for (const CharKey& k : kCharKeys) {
        // Plain is tested before shifted, so Space, which is the same in both columns, comes back
        // without Shift. '&' matches the shifted column of 0x08 and asks for Shift.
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
    // Only control characters with a key of their own are found. Others, such as 1 for Ctrl+A,
    // fail because the result has no way to ask for Ctrl.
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
