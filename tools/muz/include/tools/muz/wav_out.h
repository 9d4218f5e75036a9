// The speaker's square wave of a timeline, as the audio backend's
// SPEAKER_WAV copy renders it, written as a WAV file without waiting for
// the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/muz/timeline.h"

namespace muz {

// Samples of the whole timeline at rate_hz (one more than the last sample
// of its end, as a range from sample 0).
uint64_t SampleCount(const Timeline& timeline, uint32_t rate_hz);

// Renders into out (SampleCount samples) without any file; for tests and
// the benchmark.
void RenderTimeline(const Timeline& timeline, uint32_t rate_hz, int16_t* out, uint64_t count);

// Writes the WAV file through the host's output step. False with a message
// when the sound does not fit a WAV file or the file cannot be written (the
// old file is then as it was); `inputs` are files it must not replace.
bool WriteTimelineWav(const Timeline& timeline, uint32_t rate_hz, const std::string& path,
                      std::string& error, const std::vector<std::string>& inputs = {});

}  // namespace muz
