#include "piano_loop.h"

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "keyboard.h"
#include "notes.h"
#include "piano_state.h"
#include "platform/kit/kit.h"
#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/piano/commands.h"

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
    if (S().current_key != 0 && !S().legato) ChangeNote(0, tune::Tune().current_octave);
}

// A message on the status line until a key comes.
void ShowStatusMessage(const std::string& text) {
    ClearStatus(dosui::Block().HighlightColour);
    kit::Write(text);
    tune::WaitKey();
    ClearStatus(dosui::Block().NormalColour);
    ForgetTypedKeys();
}

bool Ask(const std::string& prompt, char default_answer) {
    return tune::AskYesNo(prompt, 1, 1, dosui::Block().HighlightColour, dosui::Block().NormalColour,
                          default_answer);
}

// Back from a merge: its screens are gone, so the main screen comes again.
void AfterMerge() {
    dosui::ShowPage(kMainPage);
    ShowOctave(0);
    kit::HideCursor();
    ResetKeys();
}

void EditTune(int mode) {
    if (Commands().edit_tune) Commands().edit_tune(mode);
}

void RunMerge(void (*merge)()) {
    if (merge) merge();
    AfterMerge();
}

// Every entry, when there is one.
void PlayTune() {
    const uint16_t count = tune::Tune().NoteCount;
    if (count == 0) return;  // the range 0 .. count - 1 would wrap round
    uint16_t position = 0;
    tune::PlayRange(position, static_cast<uint16_t>(count - 1));
}

void WaitForInput() {
    while (!ScanEventWaiting() && !kit::KeyPressed() && !tune::Tune().start_with_file)
        pc::WaitForInterrupt();
}

}  // namespace

bool AskQuit() {
    if (!Ask("Really quit?", 'Y')) {
        ResetKeys();
        return false;
    }
    if (!tune::Tune().saved && Ask("Save current tune?", 'Y')) {
        EditTune(1);  // as F2 does
        // Given up at the name or refused by the disk: quitting now would
        // lose the tune, so the main screen comes back instead.
        if (!tune::Tune().saved) {
            ResetKeys();
            return false;
        }
    }
    return true;
}

void ToggleRecording() {
    if (tune::Tune().recording) {
        StopRecording();
        return;
    }
    if (tune::Tune().memory_full) {
        ShowStatusMessage("Sorry, note memory is full.");
        return;
    }
    ShowStatusCell(StatusCell::kRec, true);
    tune::Tune().recording = true;
    State& s = S();
    s.start_time = tune::ReadClock();
    s.current_key = 0;
    s.start_octave = tune::Tune().current_octave;
}

void PlayBack() {
    if (tune::Tune().recording) StopRecording();
    ShowStatusCell(StatusCell::kPlay, true);
    PlayTune();
    ShowStatusCell(StatusCell::kPlay, false);
}

void EraseTune() {
    if (!Ask("Delete tune in memory? (Y/N)", 'N')) {
        ForgetTypedKeys();
        return;
    }
    if (tune::Tune().recording) StopRecording();
    ShowStatusCell(StatusCell::kErase, true);
    tune::ClearTune();
    tune::Tune().file_name = "";
    tune::ResetPositions();
    ShowStatusCell(StatusCell::kErase, false);
    ResetKeys();
}

void ShowVersionLine() {
    ShowStatusMessage("Melodeck version " + dosui::ShownVersionText());
}

bool HandleCommandKey(uint8_t scan) {
    switch (scan) {
        case pc::kScanF1:
            EditTune(0);
            ResetKeys();
            break;
        case pc::kScanF1 + 1:
            EditTune(1);
            ResetKeys();
            break;
        case pc::kScanF1 + 2:
            EditTune(2);
            ResetKeys();
            break;
        case pc::kScanF1 + 4: RunMerge(Commands().fugue_merge); break;
        case pc::kScanF1 + 5: RunMerge(Commands().harmony_merge); break;
        case pc::kScanEnd: return AskQuit();
        case pc::kScanUp:
            if (tune::Tune().current_octave < 8) ShowOctave(+1);
            break;
        case pc::kScanDown:
            if (tune::Tune().current_octave > 1) ShowOctave(-1);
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
        ChangeNote(0, tune::Tune().current_octave);
        return;
    }
    if (b < 0x80) {
        if (s.is_piano_key[b]) {
            PushHeldKey(b);
            if (OldestHeldKey() == b) ChangeNote(b, tune::Tune().current_octave);
        } else if (b == pc::kScanScrollLock) {
            if (s.legato) {
                s.legato = false;
                ColourKeyLabel(s.current_key, dosui::Block().NormalColour);
                kit::NoSound();
                ShowStatusCell(StatusCell::kLegato, false);
            } else {
                s.legato = true;
                ShowStatusCell(StatusCell::kLegato, true);
            }
        } else if (HeldKeyCount() == 0) {
            ChangeNote(0, tune::Tune().current_octave);
        }
        return;
    }
    uint8_t k = b & 0x7F;
    if (!s.is_piano_key[k]) return;
    RemoveHeldKey(k);
    if (k != s.current_key) return;
    if (HeldKeyCount() > 0)
        ChangeNote(OldestHeldKey(), tune::Tune().current_octave);
    else if (!s.legato)
        ChangeNote(0, tune::Tune().current_octave);
}

void PianoLoop() {
    ResetKeys();
    ShowOctave(0);
    for (;;) {
        WaitForInput();
        if (kit::KeyPressed() || tune::Tune().start_with_file) {
            uint8_t scan = pc::kScanF1;
            if (!tune::Tune().start_with_file) {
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
