/*
 * Keeps an ideal time that grows by exact delays, moving it forward only for new input or when the
 * clock is too far ahead.
 */
#include "platform/backends/audio/timeline.h"

namespace audio {
namespace {

void CatchUp(Timeline& t, const Now& now) {
    // Each new count is used once, so an old key cannot shift later notes.
    if (now.interrupts != t.interrupts) {
        t.interrupts = now.interrupts;
        if (now.input_us > t.ideal_us) t.ideal_us = now.input_us;
    }
    if (now.us > t.ideal_us + kResyncUs) t.ideal_us = now.us;
}

}  // namespace

void Restart(Timeline& t, const Now& now) {
    t.ideal_us = now.us;
    t.interrupts = now.interrupts;
}

uint64_t ToneStamp(Timeline& t, const Now& now) {
    CatchUp(t, now);
    return t.ideal_us;
}

uint64_t DelayEnd(Timeline& t, const Now& now, uint32_t ms) {
    CatchUp(t, now);
    t.ideal_us += static_cast<uint64_t>(ms) * 1000;
    return t.ideal_us;
}

}  // namespace audio
