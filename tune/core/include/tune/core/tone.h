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
// How PlayEntry divides a note of duration d (a signed 16-bit value, as it
// takes it) at staccato s (above 10 counts as 10): the sounding part, then
// the silent part, in whole milliseconds. Each part is rounded on its own,
// so the two may add up to one more or less than d; a negative d gives no
// time at all.
struct StaccatoParts {
    uint32_t sound_ms = 0;
    uint32_t silent_ms = 0;
};
StaccatoParts StaccatoSplit(int staccato, int16_t d);
// One entry; duration 0 starts a note and leaves it sounding.
void PlayEntry(uint8_t octave, uint8_t pitch_staccato, int16_t duration);
// Entries position..last; a waiting key stops after the sounding entry, is
// consumed, and leaves position on that entry.
void PlayRange(uint16_t& position, uint16_t last);
void AlertSweep();
// Hundredths of a second since midnight.
uint32_t ReadClock();

}  // namespace tune
