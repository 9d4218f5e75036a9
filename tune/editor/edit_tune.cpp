#include "tune/editor/edit_tune.h"

#include "platform/dos/dos.h"
#include "tune/core/files/tune_files.h"
#include "tune/core/piano/core_link.h"
#include "tune/core/piano/notes.h"
#include "tune/core/piano/piano_state.h"
#include "tune/core/tune_state.h"

namespace tune {
namespace {

void RepaintMainScreen() {
    piano::core::ShowPage(12);
    piano::ShowOctave(0);
}

}  // namespace

// Mode 0, the editor itself, comes later: until then a tune named on the
// command line is loaded as its first command and the main screen shown.
void EditTune(int mode) {
    switch (mode) {
        case 1: SaveTune(0, static_cast<int>(Tune().NoteCount) - 1); return;
        case 2:
            Tune().block_shown = false;
            LoadTune(RepaintMainScreen);
            return;
        default: break;
    }
    piano::State& s = piano::S();
    if (s.start_with_file) {
        const dos::Handle file = s.start_file;
        s.start_file = -1;
        s.start_with_file = false;
        LoadTune(RepaintMainScreen, file);
        return;
    }
    RepaintMainScreen();
}

}  // namespace tune
