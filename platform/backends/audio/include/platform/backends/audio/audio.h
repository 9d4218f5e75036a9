// The PC speaker on the host: a square wave through SDL2 audio, optionally
// copied to a WAV file. Every tone change carries its ideal time on the
// program's timeline, so a played tune keeps its rhythm however late the
// program happens to make the call.
#pragma once

#include <cstdint>
#include <string>

namespace audio {

// Opens the SDL2 audio device if there is one; without one the speaker is
// silent, never an error. SPEAKER_WAV=FILE also writes what the speaker plays
// as 16-bit PCM WAV (mono, 48000 Hz).
void Start();

// The program's first screen is out: the device may be looked for now.
// Until then (or the first tone) SDL is not even loaded, which would slow
// the start. Cheap; call it after every frame.
void LookForDevice();

// Finishes the WAV file (sizes in its header) and closes the device.
// Safe to call when not started, and more than once.
void Stop();

// Tone at hz from at_us on; 0 = off. at_us is the ideal time on the program's
// timeline in microseconds since Start, non-decreasing (an earlier stamp is
// taken as the latest one seen). Call it from one thread only.
void SetTone(uint32_t hz, uint64_t at_us);

// Microseconds since Start, on the steady clock (0 before Start).
uint64_t NowUs();

// What went wrong with the SPEAKER_WAV file during the last run, in words
// (one line per problem), or empty. Also said on stderr when it happens; a
// front end that owns the screen shows it again once the screen is back.
std::string WavProblem();

}  // namespace audio
