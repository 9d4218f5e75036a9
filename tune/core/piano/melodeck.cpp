/*
 * Sets up the piano program in a fixed order and then runs it until the loop returns: settings and
 * key table, note memory, keyboard hook, start screen, loop. SettingsStep passes on whether the
 * notice is intact, and a false answer ends the program before note memory is allocated or the
 * keyboard hook installed.
 */
#include "tune/core/piano/melodeck.h"

#include "platform/dos/dos.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/piano/core_link.h"
#include "tune/core/piano/fault_handler.h"
#include "tune/core/piano/key_table.h"
#include "tune/core/piano/keyboard.h"
#include "tune/core/piano/piano_loop.h"
#include "tune/core/piano/piano_state.h"
#include "tune/core/piano/start_screen.h"

namespace piano {

bool SettingsStep() {
    core::SetCurrentOctave(3);
    S().legato = false;
    LoadKeyTable();
    uint8_t* key_set = core::KeySet();
    MoveKeyRow(kScanEscRow, core::KeyLeftOfOne(), key_set);
    MoveKeyRow(kScanBackslashRow, core::KeyLeftOfZ(), key_set);
    S().held_count = 0;
    DerivePianoKeys(key_set);
    core::ResetTuneInfo();
    return core::NoticeIntact();
}

int MelodeckMain(const std::vector<std::string>& args) {
    ResetPianoState();
    kit::Init();
    kit::ResetEntries();

    core::ClearRunFlags();
    // ClearTune calls this hook, so emptying the tune also zeroes the start time kept in the piano
    // state, which note memory itself does not reach.
    tune::NoteMemory().reset_note_start = [] { S().start_time = 0; };
    core::BuildPitchTables();
    if (!SettingsStep()) {
        dos::WriteStdout(
            "The MELODECK.EXE file is corrupted.  Please re-install from your\n"
            "original MELODECK disk.\n");
        dos::Exit(0);
    }
    dos::AddExitHandler(ScreenExitHandler);
    core::AllocateNoteMemory();
    pc::InstallKeyboardHook(KeyboardHook);
    dos::AddExitHandler(KeyboardExitHandler);
    kit::SetLineEntryUpperCase(true);

    StartScreen(args);
    PianoLoop();

    kit::NoSound();
    kit::RestoreScreen();
    kit::ClearScreen();
    return 0;
}

}  // namespace piano
