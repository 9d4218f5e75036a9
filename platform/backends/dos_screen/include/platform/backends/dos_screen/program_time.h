// The program's time on a real screen: its delays and tone changes on the
// ideal time of the audio timeline (platform/backends/audio/timeline.h),
// against the audio clock.
#pragma once

#include <cstdint>

namespace dos_screen {

// From now on; last_input_us tells when the latest key came.
void StartTime(uint64_t (*last_input_us)());
// After a wait for input: the ideal time starts again from now.
void RestartTime();
// Sleeps until the ideal time, the sum of the delays since the last input,
// so that the time spent between delays does not add up. A break (breaks()
// moves on) ends it at once. woken, when given, runs before each sleep.
void Delay(uint32_t ms, uint64_t (*breaks)(), void (*woken)());
// The speaker's tone changed now (0: off).
void Tone(uint32_t hz);

}  // namespace dos_screen
