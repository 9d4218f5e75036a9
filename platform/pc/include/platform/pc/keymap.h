// The US keyboard layout as scan codes (set 1) and the BIOS keystrokes keys
// give, shared by the backends that turn host keys into PC keys.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"

namespace pc {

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
