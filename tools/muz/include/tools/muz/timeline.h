// A tune as the speaker plays it: the editor's own PlayEntry run on a
// machine that only writes down its tone changes and lets its delays pass
// at once. Everything the tool makes of a tune (sound, WAV, MIDI, picture)
// comes from this one timeline, so all of them keep the editor's rhythm.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/muz/muz_tune.h"

namespace muz {

struct ToneStep {
    uint64_t ms = 0;     // from the start of the first entry played
    uint32_t hz = 0;     // 0 = off
    uint32_t entry = 0;  // the entry playing when it changed
};

// Where one entry lies on the timeline (markers and other timeless entries
// have start == end).
struct EntrySpan {
    uint32_t index = 0;
    uint64_t start_ms = 0;
    uint64_t end_ms = 0;
};

struct Timeline {
    std::vector<ToneStep> tones;  // in order; the last one is off
    std::vector<EntrySpan> spans;
    uint64_t end_ms = 0;
};

// Entries first..last (inclusive, clamped to the tune) as PlayRange plays
// them without a key: ends with the tone off.
Timeline BuildTimeline(const Tune& tune, uint32_t first, uint32_t last);

// The note number of a tone the pitch table gives (pitch 1..12, octave
// 1..8), or -1 for any other frequency.
struct ToneNote {
    int pitch = 0;
    int octave = 0;
};
bool NoteOfFrequency(uint32_t hz, ToneNote& note);

// "C", "C#", ... "B" for pitch 1..12.
const char* PitchName(int pitch);

}  // namespace muz
