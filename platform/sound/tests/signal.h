// Reading back what the speaker played and checking it against the tune that
// was sent: every boundary to the sample, and the wave between boundaries.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/square_wave.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace audio_test {

struct Wav {
    bool ok = false;
    std::string problem;
    uint32_t riff_size = 0, fmt_size = 0, rate_hz = 0, byte_rate = 0, data_size = 0;
    uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
    uint64_t file_size = 0;
    std::vector<int16_t> samples;
};

using test_support::ReadBytes;

inline uint32_t Le(const std::vector<unsigned char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | b[at + static_cast<size_t>(i)];
    }
    return v;
}

inline std::vector<int16_t> Samples(const std::vector<unsigned char>& b, size_t from) {
    std::vector<int16_t> s;
    for (size_t i = from; i + 1 < b.size(); i += 2) {
        s.push_back(static_cast<int16_t>(Le(b, i, 2)));
    }
    return s;
}

inline Wav ReadWav(const std::string& path) {
    Wav w;
    const auto b = ReadBytes(path);
    w.file_size = b.size();
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data") {
        w.problem = "not a canonical WAV file (" + std::to_string(b.size()) + " bytes)";
        return w;
    }
    w.riff_size = Le(b, 4, 4);
    w.fmt_size = Le(b, 16, 4);
    w.format = static_cast<uint16_t>(Le(b, 20, 2));
    w.channels = static_cast<uint16_t>(Le(b, 22, 2));
    w.rate_hz = Le(b, 24, 4);
    w.byte_rate = Le(b, 28, 4);
    w.block_align = static_cast<uint16_t>(Le(b, 32, 2));
    w.bits = static_cast<uint16_t>(Le(b, 34, 2));
    w.data_size = Le(b, 40, 4);
    w.samples = Samples(b, 44);
    w.ok = true;
    return w;
}

// One stretch of the expected signal: from `start` on, tone hz (0 = silence),
// starting a fresh cycle there.
struct Segment {
    uint64_t start;
    uint32_t hz;
};

// Expected level from the half-cycle count: the k-th sample of a tone lies in
// half-cycle floor(2 k hz / rate); even ones are high.
inline int16_t Expected(uint64_t k, uint32_t hz) {
    if (hz == 0) {
        return 0;
    }
    const uint64_t half = 2 * k * hz / sound::kSampleRateHz;
    return half % 2 == 0 ? sound::kAmplitude : static_cast<int16_t>(-sound::kAmplitude);
}

// Checks samples [from, to) against the segments (sorted; the last one runs
// to `to`). Reports the first sample that differs.
inline ::testing::AssertionResult MatchesTimeline(const std::vector<int16_t>& s,
                                                  const std::vector<Segment>& segments,
                                                  uint64_t from, uint64_t to) {
    if (to > s.size()) {
        return ::testing::AssertionFailure() << "only " << s.size() << " samples, wanted " << to;
    }
    size_t seg = 0;
    for (uint64_t i = from; i < to; ++i) {
        while (seg + 1 < segments.size() && segments[seg + 1].start <= i) {
            ++seg;
        }
        const bool before = segments.empty() || i < segments[0].start;
        const int16_t want = before ? 0 : Expected(i - segments[seg].start, segments[seg].hz);
        if (s[i] != want) {
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << s[i] << ", expected " << want << " (segment from "
                   << (before ? 0 : segments[seg].start) << " at "
                   << (before ? 0 : segments[seg].hz) << " Hz)";
        }
    }
    return ::testing::AssertionSuccess();
}

inline uint64_t Crossings(const std::vector<int16_t>& s, uint64_t from, uint64_t to) {
    uint64_t n = 0;
    for (uint64_t i = from + 1; i < to && i < s.size(); ++i) {
        if ((s[i] > 0) != (s[i - 1] > 0)) {
            ++n;
        }
    }
    return n;
}

// Frequency measured by zero crossings in [from, to): half-cycles counted
// between the first and the last crossing, so the figure is good to about
// one sample over that span (see HzTolerance).
inline double MeasuredHz(const std::vector<int16_t>& s, uint64_t from, uint64_t to) {
    uint64_t first = 0, last = 0, n = 0;
    for (uint64_t i = from + 1; i < to && i < s.size(); ++i) {
        if ((s[i] > 0) != (s[i - 1] > 0)) {
            if (n == 0) first = i;
            last = i;
            ++n;
        }
    }
    if (n < 2) return 0;
    return static_cast<double>(n - 1) * sound::kSampleRateHz / 2.0 /
           static_cast<double>(last - first);
}

inline double HzTolerance(uint32_t hz, uint64_t from, uint64_t to) {
    return 2.0 * hz / static_cast<double>(to - from) + 0.01;
}

}  // namespace audio_test
