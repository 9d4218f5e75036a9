/*
 * Compares the end of the next block with allowed_end: a block ending past it gets a wait, and one
 * lagging far enough gets a later start position.
 */
#include "pacing.h"

namespace audio {

uint64_t WaitBeforeRenderUs(uint64_t position, size_t count, uint64_t allowed_end) {
    const uint64_t end = position + count;
    if (end <= allowed_end) {
        return 0;
    }
    // Rounded up: waking a microsecond early would render too soon.
    return ((end - allowed_end) * 1000000 + kSampleRateHz - 1) / kSampleRateHz;
}

uint64_t CatchUpPosition(uint64_t position, size_t count, uint64_t allowed_end, uint32_t offset,
                         bool sounding, const ToneChange* next) {
    const uint64_t end = position + count;
    if (allowed_end <= end + offset) {
        return position;
    }
    // Cannot wrap: allowed_end is greater than position + count here.
    uint64_t target = allowed_end - count;
    const bool stalled = allowed_end > end + 8 * uint64_t{offset};
    if (!stalled) {
        if (sounding) {
            return position;
        }
        if (next != nullptr && next->sample < target) {
            target = next->sample;
        }
    }
    // A pending change already behind position gives a smaller target, and the position must not
    // move back.
    return target > position ? target : position;
}

}  // namespace audio
