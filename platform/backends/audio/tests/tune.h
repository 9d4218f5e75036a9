// Tunes for the end-to-end audio tests, and what they should sound like.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/audio/sound_names.h"
#include "platform/sound/tests/signal.h"

namespace audio_test {

struct Step {
    uint32_t hz;
    uint64_t at_us;
};

// The expected signal of a tune shifted by `offset` samples: a repeated tone
// carries on, an inaudible one is silence.
inline std::vector<Segment> SegmentsOf(const std::vector<Step>& tune, uint64_t offset = 0) {
    std::vector<Segment> out;
    for (const Step& step : tune) {
        const uint32_t hz = step.hz > audio::kHighestHz ? 0 : step.hz;
        // Worked out apart from the code under test.
        const uint64_t at = static_cast<uint64_t>(std::llround(static_cast<double>(step.at_us) *
                                                               audio::kSampleRateHz / 1e6)) +
                            offset;
        if (!out.empty() && out.back().hz == hz) continue;
        if (!out.empty() && out.back().start == at) {
            out.back().hz = hz;
            continue;
        }
        out.push_back({at, hz});
    }
    return out;
}

// Odd lengths on purpose: most boundaries fall between samples.
inline std::vector<Step> KnownTune(uint64_t start_us) {
    const std::vector<Step> rel = {
        {440, 0},     {0, 123457},     {1000, 150001},  {2637, 333333}, {2637, 345678}, {0, 500000},
        {37, 512345}, {19999, 800001}, {25000, 850000}, {4186, 900000}, {0, 1000000},
    };
    std::vector<Step> tune;
    for (const Step& s : rel) tune.push_back({s.hz, s.at_us + start_us});
    return tune;
}

inline void SetEnv(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

}  // namespace audio_test
