#include "tune/editor/edit_tune.h"

#include "platform/dos/dos.h"
#include "tune/core/piano/core_link.h"
#include "tune/core/piano/notes.h"
#include "tune/core/piano/piano_state.h"

namespace tune {

// Editing, saving and loading come later; until then every mode hands the
// main screen back unchanged. A tune named on the command line is the
// editor's first load, so its open file is let go here.
void EditTune(int mode) {
    if (mode != 0) return;
    piano::State& s = piano::S();
    if (s.start_with_file) {
        if (s.start_file >= 0) dos::Close(s.start_file);
        s.start_file = -1;
        s.start_with_file = false;
    }
    piano::core::ShowPage(12);
    piano::ShowOctave(0);
}

}  // namespace tune
