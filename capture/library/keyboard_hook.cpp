/*
 * Tracks which of the watched keys are held and opens a modal box when that set matches a trigger.
 * Each hook call maps the virtual key to a bit, updates the state kept in Library(), then passes
 * the message on or swallows it by returning 1. LibMain and SNAPITLIBINIT must run first, because
 * the dialog call uses the instances they store.
 */
#include "capture/library/exports.h"
#include "capture/library/library.h"

namespace capture {

uint8_t TrackedBit(win16::WORD virtual_key, Build build) {
    switch (virtual_key) {
        case kVkMenu: return kBitAlt;
        case kVkControl: return kBitCtrl;
        case kVkShift: return kBitShift;
        case kVkSubtract: return kBitKeypadMinus;
        case kVkBackspace: return kBitBackspace;
        case kVkSpace: return build == Build::kKest3Dll ? kBitSpace : 0;
        default: return 0;
    }
}

namespace {

const char kDedication[] =
    "For everyone who ever needed a picture of the screen in a hurry. Thank you.";
const char kDedicationCaption[] = "Dedication";

win16::DWORD PassOn(int code, win16::WORD key, win16::LONG data) {
    return win16::DefHookProc(code, key, data, &Library().previous_hook);
}

}  // namespace

}  // namespace capture

using namespace capture;

win16::DWORD KEYBOARDHOOK(int code, win16::WORD virtual_key, win16::LONG key_data) {
    LibraryState& s = Library();
    if (code != 0) return PassOn(code, virtual_key, key_data);
    const uint8_t bit = TrackedBit(virtual_key, s.build);
    if (bit == 0) return PassOn(code, virtual_key, key_data);
    // Down while the key data is positive; the top bit marks a release.
    if (key_data > 0) {
        s.trigger_state |= bit;
    } else {
        s.trigger_state &= static_cast<uint8_t>(~bit);
    }
    // Tested after the state update, so releases during the modal box are still recorded, yet no
    // second box opens inside it.
    if (s.dialog_active) return PassOn(code, virtual_key, key_data);
    // Equality, not a mask test: Ctrl+Alt+minus gives 0x0B and matches, but holding Shift too
    // gives 0x0F and does not.
    if (s.trigger_state == kTriggerMinus || s.trigger_state == kTriggerBackspace) {
        s.dialog_active = true;
        win16::DialogBox(s.instance, kSaveDialog, 0, s.dialog_instance);
        s.dialog_active = false;
        return 1;
    }
    if (s.build == Build::kKest3Dll && s.trigger_state == kTriggerDedication) {
        s.dialog_active = true;
        win16::MessageBox(0, kDedication, kDedicationCaption, win16::MB_OK);
        s.dialog_active = false;
        return 1;
    }
    return PassOn(code, virtual_key, key_data);
}
