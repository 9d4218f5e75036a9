#include "tune/editor/edit_tune.h"

#include <string>

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/files/tune_files.h"

namespace tune {
namespace {

void RepaintMainScreen() {
    dosui::ShowPage(12);
    // The keyboard's octave digit, as the main screen shows it.
    kit::WriteAt(7, 67, dosui::Block().NormalColour, std::to_string(Tune().current_octave));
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
    TuneState& s = Tune();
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
