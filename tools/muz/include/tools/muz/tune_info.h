// What `muz info` tells about a tune: its make-up, its markers, its pitch
// range, its length as the editor's Examine works it out, and the first
// problems a merge would meet with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/muz/muz_tune.h"

namespace muz {

// Examine's figures: the GCD of the note lengths (markers and notes of 0 ms
// left out), the sum of the lengths in GCD units, and length x GCD. Wide
// enough for a file of more entries than a tune holds.
struct ExamineFigures {
    uint16_t gcd = 0;
    uint64_t length = 0;
    uint64_t total_ms = 0;
};
ExamineFigures ExamineTune(const std::vector<tune::MuzNote>& entries);

struct TuneFacts {
    uint32_t entries = 0, notes = 0, rests = 0, markers = 0, other = 0;
    // Lowest and highest note as (octave, pitch); octave as stored.
    int low_octave = 0, low_pitch = 0, high_octave = 0, high_pitch = 0;
    uint32_t outside_octaves = 0;  // notes whose octave is not 1..8
    ExamineFigures examine;
    // Marker digits in the order of their entries, with the entry index.
    std::vector<std::pair<char, uint32_t>> marker_entries;
    std::vector<std::string> problems;  // a merge's, in plain words, in the order it meets them
    std::vector<std::string> notices;   // about the file itself
};
TuneFacts DescribeTune(const Tune& tune);

// The report as printed, one fact a line.
std::string InfoText(const std::string& name, const Tune& tune);

// "A#3": pitch name and octave as the editor counts them (A3 = 440 Hz).
std::string NoteName(int pitch, int octave);

}  // namespace muz
