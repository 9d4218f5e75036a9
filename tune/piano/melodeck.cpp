/*
 * Takes the piano from its settings to the main loop and restores the screen afterwards. The
 * settings step builds the key table and reports whether the notice is intact; only then are the
 * exit handlers, note memory, keyboard hook and recovery set up, ahead of the start screen and the
 * loop.
 */
#include "tune/piano/melodeck.h"

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "fault_handler.h"
#include "key_table.h"
#include "keyboard.h"
#include "piano_loop.h"
#include "piano_state.h"
#include "platform/dos/dos.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"
#include "recovery.h"
#include "start_screen.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace piano {

bool SettingsStep() {
    tune::Tune().current_octave = 3;
    S().legato = false;
    LoadKeyTable();
    uint8_t* key_set = dosui::Block().KeySet;
    // Both moves change the block's key set in place, so they come after the shipped table is
    // loaded and before the piano keys are derived from the set.
    MoveKeyRow(kScanEscRow, dosui::Block().KeyLeftOfOne, key_set);
    MoveKeyRow(kScanBackslashRow, dosui::Block().KeyLeftOfZ, key_set);
    S().held_count = 0;
    DerivePianoKeys(key_set);
    tune::ResetTuneInfo();
    return dosui::NoticeIntact();
}

void ResetPianoModules() {
    ResetPianoState();
    ResetRecovery();
}

// Every module's state was reset before (tune/program's ResetForStart).
int MelodeckMain(const std::vector<std::string>& args) {
    kit::Init();

    tune::ResetTuneState();
    tune::NoteMemory().reset_note_start = [] { S().start_time = 0; };
    tune::BuildPitchTables();
    if (!SettingsStep()) {
        dos::WriteStdout(
            "The MELODECK.EXE file is corrupted.  Please re-install from your\n"
            "original MELODECK disk.\n");
        dos::Exit(0);
    }
    // Handlers run last-installed first, so the keyboard's, added after the hook is in place, runs
    // before this one.
    dos::AddExitHandler(ScreenExitHandler);
    tune::AllocateNoteMemory();
    pc::InstallKeyboardHook(KeyboardHook);
    dos::AddExitHandler(KeyboardExitHandler);
    StartRecovery();
    kit::SetLineEntryUpperCase(true);

    StartScreen(args);
    PianoLoop();

    kit::NoSound();
    kit::RestoreScreen();
    kit::ClearScreen();
    return 0;
}

}  // namespace piano
