// Pitch tables, tone output on the speaker and the clock.
#pragma once

#include <cstdint>

namespace tune {

struct PitchTables {
    double SemitoneFactor[13] = {};  // [1..12]
    double OctaveBase[9] = {};       // [0..8]
};
PitchTables& Pitches();

void BuildPitchTables();
// pitch 1..12, octave 1..8 -> whole hertz.
uint32_t ToneFrequency(int pitch, int octave);
// One entry; duration 0 starts a note and leaves it sounding.
void PlayEntry(uint8_t octave, uint8_t pitch_staccato, int16_t duration);
// Entries position..last; a waiting key stops after the sounding entry, is
// consumed, and leaves position on that entry.
void PlayRange(uint16_t& position, uint16_t last);
void AlertSweep();
// Hundredths of a second since midnight.
uint32_t ReadClock();

}  // namespace tune
