// How the audio callback keeps in step with the program's clock. Pure, so
// the rules can be tested without a device or a clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backends/audio/sound_names.h"

namespace audio {

// allowed_end: the device sample up to which rendering is safe now (every
// change for what lies before it has had its time to arrive).

// Microseconds to wait before rendering count samples from position; 0 when
// the block may be rendered now. Only drivers that ask for sound faster
// than real time ever wait.
uint64_t WaitBeforeRenderUs(uint64_t position, size_t count, uint64_t allowed_end);

// Where to render from when the device has fallen behind by more than one
// offset (a slow device clock, a stalled system): catch up in silence, not
// past the next change, so a rest gets shorter and no note is cut; after a
// stall of many offsets, at once. Returns position when no catching up is
// due. sounding: a tone plays at position; next: the next pending change.
uint64_t CatchUpPosition(uint64_t position, size_t count, uint64_t allowed_end, uint32_t offset,
                         bool sounding, const ToneChange* next);

}  // namespace audio
