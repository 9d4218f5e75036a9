// X keysyms as the Windows 3 virtual keys a hook sees.
#include <X11/keysym.h>

#include <vector>

#include "platform/backends/x11/x11.h"

namespace x11 {

// Letters, digits and F1 to F12 are unbroken runs in X, so an offset is enough: XK_a and XK_A both
// give 0x41, XK_F3 gives 0x72. The cases below merge keys that differ only in side or place, so a
// hook can't tell left Shift from right.
win16::WORD VirtualKey(unsigned long ks) {
    if (ks >= XK_a && ks <= XK_z) return static_cast<win16::WORD>('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z) return static_cast<win16::WORD>(ks);
    if (ks >= XK_0 && ks <= XK_9) return static_cast<win16::WORD>(ks);
    if (ks >= XK_F1 && ks <= XK_F12) return static_cast<win16::WORD>(0x70 + (ks - XK_F1));
    switch (ks) {
        case XK_BackSpace: return 0x08;
        case XK_Tab: return 0x09;
        case XK_Return:
        case XK_KP_Enter: return 0x0D;
        case XK_Shift_L:
        case XK_Shift_R: return 0x10;
        case XK_Control_L:
        case XK_Control_R: return 0x11;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift: return 0x12;
        case XK_Caps_Lock: return 0x14;
        case XK_Escape: return 0x1B;
        case XK_space: return 0x20;
        case XK_KP_Subtract: return 0x6D;
        case XK_KP_Add: return 0x6B;
        case XK_KP_Multiply: return 0x6A;
        case XK_KP_Divide: return 0x6F;
        case XK_minus: return 0xBD;
        case XK_Left: return 0x25;
        case XK_Up: return 0x26;
        case XK_Right: return 0x27;
        case XK_Down: return 0x28;
        case XK_Delete: return 0x2E;
        default: return 0xFF;  // a key Windows 3 had no name for
    }
}

// A code beyond the end of told counts as up, so an empty vector reports each held key as a press.
// X key codes start at 8; code 38 is bit 6 of byte 4. Nothing is recorded here: unless the caller
// updates told, the next call returns the same changes.
std::vector<KeyChange> KeyChanges(const std::vector<bool>& told, const char keymap[32]) {
    std::vector<KeyChange> releases, presses;
    for (int code = 8; code < 256; ++code) {
        const bool down = (keymap[code / 8] >> (code % 8)) & 1;
        const bool was = static_cast<std::size_t>(code) < told.size() && told[code];
        if (down != was) (down ? presses : releases).push_back({code, down});
    }
    releases.insert(releases.end(), presses.begin(), presses.end());
    return releases;
}

}  // namespace x11
