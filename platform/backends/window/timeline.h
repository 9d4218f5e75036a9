// The program's ideal time, as in the terminal backend: a delay ends at the
// sum of the delays before it, and input moves the ideal time on to the
// moment it came, so a played tune keeps its rhythm and a key starts or
// stops its note at the key's time. Pure: the caller gives the clock.
#pragma once

#include <cstdint>

namespace window {

// The ideal time catches up with the clock when it falls this far behind.
constexpr uint64_t kResyncUs = 40000;

struct Timeline {
    uint64_t ideal_us = 0;
    uint64_t interrupts = 0;  // keyboard interrupts already taken into account
};

struct Now {
    uint64_t us = 0;          // the clock
    uint64_t interrupts = 0;  // keyboard interrupts so far
    uint64_t input_us = 0;    // when the latest of them came
};

void Restart(Timeline& t, const Now& now);
uint64_t ToneStamp(Timeline& t, const Now& now);
uint64_t DelayEnd(Timeline& t, const Now& now, uint32_t ms);

}  // namespace window
