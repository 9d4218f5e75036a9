// The one tune of a run of the tune editor and everything that travels with
// it. Every editing module changes it; ResetTuneState gives the start values.
#pragma once

#include <cstdint>
#include <string>

#include "tune/core/tune_data.h"

namespace tune {

struct TuneState {
    uint16_t NoteCount = 0;
    uint16_t current_note = 0;  // editor cursor and insert position of a load
    int32_t block_begin = 0;    // both ends inclusive; end < begin = empty block
    int32_t block_end = 0;      // 32 bits: a tune holds more than 32,767 notes
    bool block_shown = false;
    bool advance_mode = false;
    marker markers{{kMarkerUnset, kMarkerUnset, kMarkerUnset, kMarkerUnset, kMarkerUnset,
                    kMarkerUnset, kMarkerUnset, kMarkerUnset, kMarkerUnset, kMarkerUnset}};
    FileInfo file_info{};
    bool saved = true;
    bool memory_full = false;
    bool recording = false;
    uint8_t current_octave = 3;
    uint16_t quarter_note_length = 360;
    std::string file_name;  // up to 255 characters
    // A tune named on the command line was opened; the editor loads it first.
    bool start_with_file = false;
    int start_file = -1;  // its DOS handle while open
};

TuneState& Tune();
// Start values; the quarter-note length comes from the installation block.
void ResetTuneState();
// Marker table all unset.
void ClearMarkers();
// The settings step of start-up: markers unset, FileInfo fresh, saved, no
// file name, the editor's positions and flags off.
void ResetTuneInfo();
// An erased tune: count, current note and block back to 0.
void ResetPositions();
// A fingerprint of the entries, the count, the markers and the block: equal
// fingerprints, the same tune (as far as a 64-bit hash tells).
uint64_t TuneFingerprint();

}  // namespace tune
