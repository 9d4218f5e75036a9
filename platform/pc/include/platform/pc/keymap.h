// The US keyboard layout as scan codes (set 1) and the BIOS keystrokes keys
// give, shared by the backends that turn host keys into PC keys.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace pc {

// Scan codes the programs test by name.
enum : uint8_t {
    kScanEsc = 0x01,
    kScanBackspace = 0x0E,
    kScanTab = 0x0F,
    kScanEnter = 0x1C,
    kScanCtrl = 0x1D,
    kScanLeftShift = 0x2A,
    kScanRightShift = 0x36,
    kScanAlt = 0x38,
    kScanSpace = 0x39,
    kScanCapsLock = 0x3A,
    kScanF1 = 0x3B,  // F1..F10 = 0x3B..0x44
    kScanNumLock = 0x45,
    kScanScrollLock = 0x46,
    kScanHome = 0x47,
    kScanUp = 0x48,
    kScanPgUp = 0x49,
    kScanPadMinus = 0x4A,
    kScanLeft = 0x4B,
    kScanPad5 = 0x4C,
    kScanRight = 0x4D,
    kScanPadPlus = 0x4E,
    kScanEnd = 0x4F,
    kScanDown = 0x50,
    kScanPgDn = 0x51,
    kScanIns = 0x52,
    kScanDel = 0x53,
    kScanF11 = 0x57,
    kScanF12 = 0x58,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The BIOS keystroke a key gives with the modifiers held; false for keys
// that give none (Shift, Ctrl, Alt, the locks, or a combination the BIOS
// drops).
bool KeystrokeFor(uint8_t scan, Modifiers mods, Keystroke& out);

// The key that types a character on the US layout (with Shift when
// `shift` comes back true); false when no key does.
bool ScanForChar(uint8_t ch, uint8_t& scan, bool& shift);

}  // namespace pc
