// The speaker as a pure model: tone changes stamped with their sample in,
// square-wave samples out. No clock, no device, so it can be tested exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sound {

constexpr uint32_t kSampleRateHz = 48000;
// About -12 dBFS: a PC speaker is loud enough without clipping anything.
constexpr int16_t kAmplitude = 8192;
// Above this a square wave only aliases, and the speaker was inaudible there.
constexpr uint32_t kHighestHz = 20000;

struct ToneChange {
    uint32_t hz = 0;  // 0 = off
    uint64_t sample = 0;
};

// The sample nearest to at_us. Computed from the absolute time, so a run of
// stamps never accumulates rounding.
uint64_t SampleAt(uint64_t at_us, uint32_t rate_hz = kSampleRateHz);

struct SquareWave {
    uint32_t rate_hz = kSampleRateHz;
    uint32_t hz = 0;        // tone sounding; 0 = silent
    uint32_t phase = 0;     // place in the cycle; one cycle is rate_hz units
    uint64_t position = 0;  // index of the next sample to render
};

// A new tone starts a fresh cycle (high half first) at the next sample; the
// same tone again changes nothing.
void SetWaveTone(SquareWave& wave, uint32_t hz);

// count samples of the current tone, no changes among them.
void RenderWave(SquareWave& wave, int16_t* out, size_t count);

// count samples, applying each change of `changes` at its sample. A change
// whose sample has already gone by (it came late) applies at once. Source
// gives bool Peek(ToneChange&) and void Pop(); changes arrive in order.
template <typename Source>
void RenderWithChanges(SquareWave& wave, Source& changes, int16_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        ToneChange next;
        bool have_next = changes.Peek(next);
        while (have_next && next.sample <= wave.position) {
            SetWaveTone(wave, next.hz);
            changes.Pop();
            have_next = changes.Peek(next);
        }
        size_t run = count - done;
        if (have_next && next.sample - wave.position < run) {
            run = static_cast<size_t>(next.sample - wave.position);
        }
        RenderWave(wave, out + done, run);
        done += run;
    }
}

}  // namespace sound
