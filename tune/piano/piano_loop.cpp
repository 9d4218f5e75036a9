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
#include "recovery.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/piano/commands.h"

namespace piano {
namespace {

constexpr uint8_t kAllKeysUp = 0xFF;       // the queue's "every key up", no scan code
constexpr uint8_t kScanAltV = pc::kScanV;  // Alt-V gives no character, V's scan code
constexpr uint8_t kMainPage = 12;
// Legato on Space as well: tmux and many terminals send nothing for Scroll
// Lock, and Space plays no note.
constexpr uint8_t kScanLegatoToo = pc::kScanSpace;

void ClearStatus(uint8_t colour) {
    tune::ClearStatusLine(colour);
}

// A question, message, dialog or command takes the keyboard from the piano:
// the note sounding now (a held-over legato note too) ends here, as its
// key's release will be forgotten with the keys typed meanwhile. Afterwards
// ResetKeys forgets those keys (V of Alt-V, the key that ends a wait, N), so
// they neither sound nor get recorded.
void EndHeldNote() {
    if (S().current_key == 0) return;
    ChangeNote(0, tune::Tune().current_octave);
    kit::NoSound();  // legato would keep it on
}

// A message on the status line until a key comes.
void ShowStatusMessage(const std::string& text) {
    EndHeldNote();
    ClearStatus(dosui::Block().HighlightColour);
    kit::Write(text);
    tune::WaitKey();
    ClearStatus(dosui::Block().NormalColour);
    ResetKeys();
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

void EditTune(tune::EditMode mode) {
    if (Commands().edit_tune) Commands().edit_tune(mode);
}

// The editor in one of its modes: the note sounding ends first, and the
// keys typed meanwhile are forgotten after.
void RunEditor(tune::EditMode mode) {
    EndHeldNote();
    EditTune(mode);
    ResetKeys();
}

void RunMerge(void (*merge)()) {
    EndHeldNote();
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
    EndHeldNote();
    // The window may be closed at the question.
    WriteRecoveryNow();
    if (!Ask("Really quit?", 'Y')) {
        ResetKeys();
        return false;
    }
    if (!tune::Tune().saved && Ask("Save current tune?", 'Y')) {
        EditTune(tune::EditMode::kSaveWhole);  // as F2 does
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
    EndHeldNote();
    if (tune::Tune().recording) StopRecording();
    ShowStatusCell(StatusCell::kPlay, true);
    PlayTune();
    ShowStatusCell(StatusCell::kPlay, false);
    // The key that stopped it is consumed: its press still waits in the
    // queue and its release is to come, and neither may sound or record.
    ResetKeys();
}

void EraseTune() {
    EndHeldNote();
    if (!Ask("Delete tune in memory? (Y/N)", 'N')) {
        ResetKeys();
        return;
    }
    if (tune::Tune().recording) StopRecording();
    ShowStatusCell(StatusCell::kErase, true);
    tune::ClearTune();
    tune::Tune().file_name = "";
    tune::ResetPositions();
    // Markers of the erased tune would point into the next one.
    tune::ClearMarkers();
    ShowStatusCell(StatusCell::kErase, false);
    ResetKeys();
}

void ShowVersionLine() {
    ShowStatusMessage("Melodeck version " + dosui::ShownVersionText());
}

bool HandleCommandKey(uint8_t scan) {
    switch (scan) {
        case pc::kScanF1: RunEditor(tune::EditMode::kEdit); break;
        case pc::kScanF2: RunEditor(tune::EditMode::kSaveWhole); break;
        case pc::kScanF3: RunEditor(tune::EditMode::kLoad); break;
        case pc::kScanF5: RunMerge(Commands().fugue_merge); break;
        case pc::kScanF6: RunMerge(Commands().harmony_merge); break;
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
        ClearKeysDown();
        ResetKeys();
        ChangeNote(0, tune::Tune().current_octave);
        return;
    }
    if (!(b & pc::kScanRelease)) {
        if (s.is_piano_key[b]) {
            PushHeldKey(b);
            if (OldestHeldKey() == b) ChangeNote(b, tune::Tune().current_octave);
        } else if (b == pc::kScanScrollLock || b == kScanLegatoToo) {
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
    uint8_t k = static_cast<uint8_t>(b & ~pc::kScanRelease);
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
