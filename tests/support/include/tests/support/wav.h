// The WAV copy of what the speaker played (SPEAKER_WAV), read back and cut
// into tones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A 16-bit PCM mono WAV: its samples and rate.
struct Wav {
    uint32_t rate_hz = 0;
    std::vector<int16_t> samples;
};
// False when the file is not such a WAV (or has no data chunk).
bool ReadWav(const std::string& path, Wav& wav);

// A stretch of sound between two silences.
struct Segment {
    std::size_t first = 0;  // sample index
    std::size_t length = 0;
    double hz = 0;  // from the sign changes
};
std::vector<Segment> Segments(const Wav& wav);
// Stretches of one steady pitch: a change of pitch with no silence between
// (a chord handing over, a held-over legato tone) starts a new one. The
// half-waves where the pitch changes are left out.
std::vector<Segment> ToneRuns(const Wav& wav);

}  // namespace test_support
