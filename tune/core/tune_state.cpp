/*
 * Owns the one tune state of the program, handed out by reference through Tune(), and resets it
 * wholly or in part.
 */
#include "tune/core/tune_state.h"

#include "dosui/install_block.h"

namespace tune {

namespace {
TuneState g_tune;
}

TuneState& Tune() {
    return g_tune;
}

void ResetTuneState() {
    g_tune = TuneState{};
    // Read from the install block on each reset, so the block must be set up first.
    g_tune.quarter_note_length = dosui::Block().QuarterNoteLength;
}

void ClearMarkers() {
    for (auto& m : g_tune.markers.pos) m = kMarkerUnset;
}

// Leaves NoteCount and the quarter note length alone; ResetPositions is what zeroes the count.
void ResetTuneInfo() {
    ClearMarkers();
    g_tune.file_info = FileInfo{};
    g_tune.saved = true;
    g_tune.file_name.clear();
    g_tune.current_note = 0;
    g_tune.block_begin = 0;
    g_tune.block_end = 0;
    g_tune.block_shown = false;
    g_tune.advance_mode = false;
}

void ResetPositions() {
    g_tune.NoteCount = 0;
    g_tune.current_note = 0;
    g_tune.block_begin = 0;
    g_tune.block_end = 0;
}

}  // namespace tune
