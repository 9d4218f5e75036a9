// What the status line needs of the tune core, in one place.
#pragma once

#include <cstdint>

namespace tune::link {

// The tune now differs from its file (the saved flag cleared).
void MarkTuneChanged();
// Reads one key and drops every key already waiting behind it.
void WaitKeyDroppingTypeAhead();
// The pitch of the error tone: F# of octave 3, in Hz.
uint32_t ErrorToneHz();

}  // namespace tune::link
