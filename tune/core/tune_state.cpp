#include "tune/core/tune_state.h"

#include "dosui/install_block.h"

namespace tune {

namespace {
TuneState gTune;
}

TuneState& Tune() {
    return gTune;
}

void ResetTuneState() {
    gTune = TuneState{};
    gTune.quarter_note_length = dosui::Block().QuarterNoteLength;
}

void ClearMarkers() {
    for (auto& m : gTune.markers.pos) m = kMarkerUnset;
}

}  // namespace tune
