// A 16-bit mono PCM WAV file written as the sound is made, through the
// host's one output step. A whole file (kWhole) replaces its target only
// when complete; a recording (kRecording, the speaker's copy) is written in
// place as it grows, with the sizes in its header brought up to date now
// and then, so a file cut short by a crash still plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/output_file.h"

namespace sound {

enum class WavKind { kWhole, kRecording };

struct WavFile {
    host::OutputFile out;
    bool open = false;
    std::string path;
    uint32_t rate_hz = 0;
    uint64_t data_bytes = 0;     // sample bytes written so far
    uint64_t patched_bytes = 0;  // data size last put in the header
    int error = 0;               // errno of the first failure; 0 = none
    std::string problem;         // the first failure in words
    bool full = false;           // reached the format's 4 GiB limit
};

// Opens the output and writes the header. False with wav.problem set (and
// wav.error when a system call failed) when it cannot. With
// `expected_samples` the header holds the sizes the file has once that many
// are in, so a stream that cannot seek back (a pipe) needs no patch when
// they all arrive. `inputs` are files the output must not be.
bool OpenWav(WavFile& wav, const std::string& path, uint32_t rate_hz, uint64_t expected_samples = 0,
             WavKind kind = WavKind::kRecording, const std::vector<std::string>& inputs = {});
// Appends samples, little-endian. After a failure or at the size limit the
// rest is dropped; the file keeps what it had.
void AppendWav(WavFile& wav, const int16_t* samples, size_t count);
// Puts the current sizes into the header, unless it has them already.
void PatchWavSizes(WavFile& wav);
// Patches, syncs and closes (a whole file then replaces its target). False
// (wav.problem set) if anything failed along the way; a whole file's old
// target is then left as it was.
bool CloseWav(WavFile& wav);
// Gives the file up: a whole file's temporary is removed, the target kept.
void AbandonWav(WavFile& wav);

// The largest data chunk a WAV file can describe, in bytes.
constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - 36 - 1;

}  // namespace sound
