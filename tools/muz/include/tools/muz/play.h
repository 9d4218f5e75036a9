// Plays entries of a tune through the audio backend in real time, on the
// editor's timeline: each tone change is stamped with the sum of the delays
// before it, so the rhythm holds however the program is scheduled.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/muz/muz_tune.h"

namespace muz {

struct PlayOutcome {
    bool stopped = false;  // Ctrl+C
    uint32_t last = 0;     // the entry sounding when it ended
    uint64_t played_ms = 0;
};

// progress: where the one-line display goes, or nullptr for none.
PlayOutcome PlayTune(const Tune& tune, uint32_t first, uint32_t last, std::FILE* progress);

}  // namespace muz
