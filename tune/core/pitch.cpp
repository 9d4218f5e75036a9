/*
 * Fills the semitone and octave tables that ToneFrequency multiplies together, so BuildPitchTables
 * has to run before the first lookup.
 */
#include <cmath>

#include "tune/core/tone.h"

namespace tune {

namespace {
PitchTables g_pitches;
}

PitchTables& Pitches() {
    return g_pitches;
}

void BuildPitchTables() {
    PitchTables& t = g_pitches;
    t.SemitoneFactor[1] = 1.0;
    t.SemitoneFactor[2] = 1.0594630943996890;  // twelfth root of 2, to 40 bits
    for (int p = 3; p <= 12; ++p)
        t.SemitoneFactor[p] = t.SemitoneFactor[p - 1] * t.SemitoneFactor[2];
    t.OctaveBase[0] = 32.7031956600;  // C below the lowest playable C
    for (int o = 1; o <= 8; ++o) t.OctaveBase[o] = t.OctaveBase[o - 1] * 2;
}

// Pitch 10 in octave 3 gives 1.6818 * 261.6256, rounded to 440 Hz; out of range gives 0.
uint32_t ToneFrequency(int pitch, int octave) {
    if (pitch < 1 || pitch > 12 || octave < 0 || octave > 8) return 0;
    return static_cast<uint32_t>(
        std::lround(g_pitches.SemitoneFactor[pitch] * g_pitches.OctaveBase[octave]));
}

}  // namespace tune
