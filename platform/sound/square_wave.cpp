#include "platform/sound/square_wave.h"

namespace sound {

uint64_t SampleAt(uint64_t at_us, uint32_t rate_hz) {
    // Whole seconds and the remainder apart, so the product cannot overflow.
    const uint64_t seconds = at_us / 1000000;
    const uint64_t rest_us = at_us % 1000000;
    return seconds * rate_hz + (rest_us * rate_hz + 500000) / 1000000;
}

void SetWaveTone(SquareWave& wave, uint32_t hz) {
    if (hz > kHighestHz || hz > wave.rate_hz / 2) {
        hz = 0;
    }
    if (hz == wave.hz) {
        return;
    }
    wave.hz = hz;
    wave.phase = 0;
}

void RenderWave(SquareWave& wave, int16_t* out, size_t count) {
    if (wave.hz == 0) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = 0;
        }
    } else {
        // Integer phase: the period is rate_hz / hz samples exactly, so the
        // cycles never drift however long the tone lasts.
        uint32_t phase = wave.phase;
        const uint32_t rate = wave.rate_hz;
        const uint32_t hz = wave.hz;
        for (size_t i = 0; i < count; ++i) {
            out[i] = 2 * static_cast<uint64_t>(phase) < rate ? kAmplitude
                                                             : static_cast<int16_t>(-kAmplitude);
            phase += hz;
            if (phase >= rate) {
                phase -= rate;
            }
        }
        wave.phase = phase;
    }
    wave.position += count;
}

}  // namespace sound
