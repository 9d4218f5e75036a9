#include "capture_key.h"

#include "installer/installer_state.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"

namespace installer {

namespace {
constexpr uint8_t kFullBlock = 0xDB;
constexpr int kPhases = 3;
}  // namespace

void KeyboardHook() {
    uint8_t byte = pc::ReadKeyboardPort();
    // A press not yet taken stays: the capture looks only once a step, and
    // a quick tap's release (or a second key) must not wipe out the press.
    uint8_t current = g_last_scan.load();
    while ((current & pc::kScanRelease) && !g_last_scan.compare_exchange_weak(current, byte)) {
    }
}

void PaintCaptureStep(int row, int phase) {
    kit::WriteAt(row, kCaptureFirstCol, kNormalColour, "   ");
    kit::WriteAt(row, kCaptureFirstCol + phase, kNormalColour,
                 std::string(1, static_cast<char>(kFullBlock)));
}

uint8_t CaptureKey(int row) {
    kit::HideCursor();
    g_last_scan.store(kNoScan);
    int phase = 0;
    for (;;) {
        uint8_t scan = g_last_scan.exchange(kNoScan);
        PaintCaptureStep(row, phase);
        if (!(scan & pc::kScanRelease)) return scan;  // a press (kNoScan has the bit too)
        phase = (phase + 1) % kPhases;
        // The delay paces the block and lets the machine idle between steps.
        kit::Delay(kCaptureStepMs);
    }
}

}  // namespace installer
