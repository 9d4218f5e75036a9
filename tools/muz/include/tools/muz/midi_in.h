// A monophonic tune from a Standard MIDI File. Where notes overlap, the
// highest sounding note is the tune's note at each moment ("highest note
// wins"): a lower note under it is cut, and goes on when the higher one
// ends, as a new entry. Gaps become rests. Every boundary is the exact time
// of its tick after all tempo changes, rounded to the millisecond, so
// lengths never drift.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/muz/muz_tune.h"

namespace muz {

struct ImportOptions {
    int track = 0;            // 1-based; 0 = every track
    int channel = 0;          // 1..16; 0 = every channel but the drums (10)
    uint32_t quarter_ms = 0;  // 0 = the file's tempo; else every quarter note lasts this
    int voices = 0;           // 0 = one tune; else one tune per track, up to 4
};

struct ImportSummary {
    uint32_t notes_read = 0;  // notes of the chosen tracks and channels
    uint32_t drum_notes = 0;  // left out: channel 10
    uint32_t hidden = 0;      // never the highest: left out
    uint32_t cut = 0;         // the highest for part of their time only
    uint32_t moved = 0;       // brought into octaves 1..8
    uint32_t split = 0;       // entries longer than 8191 ms, split
    uint32_t too_short = 0;   // no whole millisecond after rounding
    uint32_t markers = 0;     // digit markers taken over
    uint32_t voices_left_out = 0;
    uint32_t grid_ms = 0;            // boundaries moved to this grid (voices), 0 = none
    uint32_t zero_tempos = 0;        // tempo events of 0 us a quarter, left out
    std::vector<std::string> lines;  // further remarks
};

struct ImportResult {
    std::vector<Tune> tunes;  // one, or one per voice
    ImportSummary summary;
    std::string error;  // set when nothing could be imported
};

// Never throws and never reads outside `bytes`, whatever they hold.
ImportResult ImportMidi(const std::vector<uint8_t>& bytes, const ImportOptions& options);

// The summary in plain words, one line each.
std::string SummaryText(const ImportResult& result);

// The file names of the voices: OUT1.MUZ .. OUTn.MUZ for OUT or OUT.MUZ.
std::vector<std::string> VoiceNames(const std::string& out, int voices);

// Checks the file as the import reads it: the header chunk, every chunk
// within the file, every track's events, the track count. Empty when sound.
std::string CheckChunks(const std::vector<uint8_t>& bytes);

}  // namespace muz
