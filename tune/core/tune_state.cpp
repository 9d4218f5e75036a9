/*
 * Keeps the editor's one tune state in a single object that other code reaches by reference
 * through Tune(). ResetTuneState rebuilds all of it, while the narrower resets leave the remaining
 * fields alone. TuneFingerprint hashes the current content without changing it.
 */
#include "tune/core/tune_state.h"

#include <cstring>

#include "dosui/install_block.h"
#include "tune/core/note_memory.h"

namespace tune {

namespace {
TuneState g_tune;
}

TuneState& Tune() {
    return g_tune;
}

void ResetTuneState() {
    g_tune = TuneState{};
    g_tune.quarter_note_length = dosui::Block().QuarterNoteLength;
}

void ClearMarkers() {
    for (auto& m : g_tune.markers.pos) m = kMarkerUnset;
}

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

// Only the note count, markers, block bounds and the first NoteCount entries go in. The file name
// and the saved flag stay out, so they cannot alter the result.
uint64_t TuneFingerprint() {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, a word at a time
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(g_tune.NoteCount);
    for (uint16_t pos : g_tune.markers.pos) mix(pos);
    mix(static_cast<uint32_t>(g_tune.block_begin));
    mix(static_cast<uint32_t>(g_tune.block_end));
    for (uint32_t i = 0; i < g_tune.NoteCount; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, &EntryAt(static_cast<uint16_t>(i)), sizeof v);
        mix(v);
    }
    return h;
}

}  // namespace tune
