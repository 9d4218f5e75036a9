#include "tune/core/piano/piano_loop.h"

#include "platform/kit/kit.h"
#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"
#include "tune/core/piano/core_link.h"
#include "tune/core/piano/keyboard.h"
#include "tune/core/piano/notes.h"
#include "tune/core/piano/piano_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/edit_tune.h"
#include "tune/merge/merge.h"

namespace piano {
namespace {

constexpr uint8_t kAllKeysUp = 0xFF;
constexpr uint8_t kScanAltV = 0x2F;  // Alt-V gives no character, V's scan code
constexpr uint8_t kMainPage = 12;

void ClearStatus(uint8_t colour) {
    tune::ClearStatusLine(colour);
}

// The keys typed for a message or an answer (V of Alt-V, the key that ends
// the wait, N) reached the scan queue as well: forgotten, they neither sound
// nor get recorded. A key held from before loses its release with them, so
// its note ends here rather than sounding on.
void ForgetTypedKeys() {
    ResetKeys();
    if (S().current_key != 0 && !S().legato) ChangeNote(0, core::CurrentOctave());
}

// A message on the status line until a key comes.
void ShowStatusMessage(const std::string& text) {
    ClearStatus(core::HighlightColour());
    kit::Write(text);
    core::WaitKey();
    ClearStatus(core::NormalColour());
    ForgetTypedKeys();
}

bool Ask(const std::string& prompt, char default_answer) {
    return tune::AskYesNo(prompt, 1, 1, core::HighlightColour(), core::NormalColour(),
                          default_answer);
}

// Back from a merge: its screens are gone, so the main screen comes again.
void AfterMerge() {
    core::ShowPage(kMainPage);
    ShowOctave(0);
    kit::HideCursor();
    ResetKeys();
}

void WaitForInput() {
    while (!ScanEventWaiting() && !kit::KeyPressed() && !S().start_with_file)
        pc::WaitForInterrupt();
}

}  // namespace

bool AskQuit() {
    if (!Ask("Really quit?", 'Y')) {
        ResetKeys();
        return false;
    }
    if (!core::Saved() && Ask("Save current tune?", 'Y')) {
        tune::EditTune(1);  // as F2 does
        // Given up at the name or refused by the disk: quitting now would
        // lose the tune, so the main screen comes back instead.
        if (!core::Saved()) {
            ResetKeys();
            return false;
        }
    }
    return true;
}

void ToggleRecording() {
    if (core::Recording()) {
        StopRecording();
        return;
    }
    if (core::MemoryFull()) {
        ShowStatusMessage("Sorry, note memory is full.");
        return;
    }
    ShowStatusCell(StatusCell::kRec, true);
    core::SetRecording(true);
    State& s = S();
    s.start_time = core::ReadClock();
    s.current_key = 0;
    s.start_octave = core::CurrentOctave();
}

void PlayBack() {
    if (core::Recording()) StopRecording();
    ShowStatusCell(StatusCell::kPlay, true);
    core::PlayTune();
    ShowStatusCell(StatusCell::kPlay, false);
}

void EraseTune() {
    if (!Ask("Delete tune in memory? (Y/N)", 'N')) {
        ForgetTypedKeys();
        return;
    }
    if (core::Recording()) StopRecording();
    ShowStatusCell(StatusCell::kErase, true);
    core::ClearTune();
    core::SetCurrentFileName("");
    core::ResetPositions();
    ShowStatusCell(StatusCell::kErase, false);
    ResetKeys();
}

void ShowVersionLine() {
    ShowStatusMessage("Melodeck version " + core::VersionText());
}

bool HandleCommandKey(uint8_t scan) {
    switch (scan) {
        case pc::kScanF1:
            tune::EditTune(0);
            ResetKeys();
            break;
        case pc::kScanF1 + 1:
            tune::EditTune(1);
            ResetKeys();
            break;
        case pc::kScanF1 + 2:
            tune::EditTune(2);
            ResetKeys();
            break;
        case pc::kScanF1 + 4:
            tune::FugueMerge();
            AfterMerge();
            break;
        case pc::kScanF1 + 5:
            tune::HarmonyMerge();
            AfterMerge();
            break;
        case pc::kScanEnd: return AskQuit();
        case pc::kScanUp:
            if (core::CurrentOctave() < 8) ShowOctave(+1);
            break;
        case pc::kScanDown:
            if (core::CurrentOctave() > 1) ShowOctave(-1);
            break;
        case pc::kScanHome: ToggleRecording(); break;
        case pc::kScanIns: PlayBack(); break;
        case pc::kScanDel: EraseTune(); break;
        case kScanAltV: ShowVersionLine(); break;
        default: break;
    }
    return false;
}

void HandleScanEvent(uint8_t b) {
    State& s = S();
    if (b == kAllKeysUp) {
        ResetKeys();
        ChangeNote(0, core::CurrentOctave());
        return;
    }
    if (b < 0x80) {
        if (s.is_piano_key[b]) {
            PushHeldKey(b);
            if (OldestHeldKey() == b) ChangeNote(b, core::CurrentOctave());
        } else if (b == pc::kScanScrollLock) {
            if (s.legato) {
                s.legato = false;
                ColourKeyLabel(s.current_key, core::NormalColour());
                kit::NoSound();
                ShowStatusCell(StatusCell::kLegato, false);
            } else {
                s.legato = true;
                ShowStatusCell(StatusCell::kLegato, true);
            }
        } else if (HeldKeyCount() == 0) {
            ChangeNote(0, core::CurrentOctave());
        }
        return;
    }
    uint8_t k = b & 0x7F;
    if (!s.is_piano_key[k]) return;
    RemoveHeldKey(k);
    if (k != s.current_key) return;
    if (HeldKeyCount() > 0)
        ChangeNote(OldestHeldKey(), core::CurrentOctave());
    else if (!s.legato)
        ChangeNote(0, core::CurrentOctave());
}

void PianoLoop() {
    ResetKeys();
    ShowOctave(0);
    for (;;) {
        WaitForInput();
        if (kit::KeyPressed() || S().start_with_file) {
            uint8_t scan = pc::kScanF1;
            if (!S().start_with_file) {
                uint8_t ch = kit::ReadKey();
                if (ch != 0) continue;  // keys with a character do nothing here
                scan = kit::ReadKey();
            }
            if (HandleCommandKey(scan)) return;
            continue;
        }
        uint8_t event = 0;
        if (TakeScanEvent(event)) HandleScanEvent(event);
    }
}

}  // namespace piano
