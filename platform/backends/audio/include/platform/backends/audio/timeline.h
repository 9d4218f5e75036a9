// The program's ideal time: where its delays end and where its tone changes
// are stamped for the audio backend. A delay ends at the sum of the delays
// before it, so time the program spends between delays does not add up and
// a played tune keeps its rhythm. Input moves the ideal time on to the
// moment it came, when that is later: a key the program finds waiting (it
// did not have to wait for it) starts or stops its note at the key's time,
// not at the program's last wake-up, and a key that comes during a delay
// leaves the tune's timing alone. Pure: the caller gives the clock.
#pragma once

#include <cstdint>

namespace audio {

// The ideal time catches up with the clock when it falls this far behind
// (the program computed or polled for a while instead of waiting).
constexpr uint64_t kResyncUs = 40000;

struct Timeline {
    uint64_t ideal_us = 0;
    uint64_t interrupts = 0;  // keyboard interrupts already taken into account
};

// What the timeline is told at each call.
struct Now {
    uint64_t us = 0;          // the clock
    uint64_t interrupts = 0;  // keyboard interrupts so far
    uint64_t input_us = 0;    // when the latest of them came
};

// Starts again from now: at start-up and after a wait for input.
void Restart(Timeline& t, const Now& now);
// The stamp of a tone change made now.
uint64_t ToneStamp(Timeline& t, const Now& now);
// Where a delay of ms begun now ends.
uint64_t DelayEnd(Timeline& t, const Now& now, uint32_t ms);

}  // namespace audio
