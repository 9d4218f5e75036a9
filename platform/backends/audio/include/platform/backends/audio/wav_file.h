// A 16-bit mono PCM WAV file written as the sound is made. The sizes in the
// header are brought up to date now and then, so a file cut short by a crash
// still plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace audio {

struct WavFile {
    std::FILE* file = nullptr;
    std::string path;
    uint32_t rate_hz = 0;
    uint64_t data_bytes = 0;     // sample bytes written so far
    uint64_t patched_bytes = 0;  // data size last put in the header
    int error = 0;               // errno of the first failure; 0 = none
    bool full = false;           // reached the format's 4 GiB limit
};

// Creates (or replaces) the file and writes its header. False with
// wav.error set when it cannot. With `expected_samples` the header holds
// the sizes the file has once that many are in, so a stream that cannot
// seek back (a pipe) needs no patch when they all arrive.
bool OpenWav(WavFile& wav, const std::string& path, uint32_t rate_hz,
             uint64_t expected_samples = 0);
// Appends samples, little-endian. After a failure or at the size limit the
// rest is dropped; the file keeps what it had.
void AppendWav(WavFile& wav, const int16_t* samples, size_t count);
// Puts the current sizes into the header, unless it has them already.
void PatchWavSizes(WavFile& wav);
// Patches, flushes and closes. False if anything failed along the way.
bool CloseWav(WavFile& wav);

// The largest data chunk a WAV file can describe, in bytes.
constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - 36 - 1;

}  // namespace audio
