// A tune as a Standard MIDI File: format 0, one channel, one tick per
// millisecond (the quarter note is `quarter_ms` ticks and lasts
// quarter_ms ms), every note's sounding part as PlayEntry sounds it, rests
// and staccato silences as silence, markers as marker meta events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/muz/timeline.h"

namespace muz {

struct MidiOptions {
    uint32_t quarter_ms = 360;  // the shipped quarter-note length
    int program = 80;           // General MIDI "Lead 1 (square)", counted from 0
};

struct MidiOutcome {
    uint32_t notes = 0;
    uint32_t markers = 0;
    uint32_t silent_notes = 0;  // notes the editor plays for no time: no MIDI note
    uint32_t moved_down = 0;    // notes above MIDI's highest note, an octave lower
    std::string error;
};

// The MIDI note of a tune note: A3 (pitch 10, octave 3, 440 Hz) is 69.
int MidiKey(int pitch, int octave);

MidiOutcome WriteTimelineMidi(const Tune& tune, const Timeline& timeline,
                              const MidiOptions& options, const std::string& path,
                              const std::vector<std::string>& inputs = {});

}  // namespace muz
