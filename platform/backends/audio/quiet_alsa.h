// ALSA's library prints its complaints (no sound card, unknown PCM) straight
// to stderr, which would land on the program's screen. No device means
// silence here, so its messages are dropped while SDL audio is in use.
#pragma once

namespace audio {

void QuietAlsa();
void RestoreAlsa();

}  // namespace audio
