// The backend renders with the sound model's pieces; it names them as its own.
#pragma once

#include "platform/sound/square_wave.h"
#include "platform/sound/wav_file.h"

namespace audio {

using sound::AppendWav;
using sound::CloseWav;
using sound::kAmplitude;
using sound::kHighestHz;
using sound::kSampleRateHz;
using sound::kWavMaxDataBytes;
using sound::OpenWav;
using sound::PatchWavSizes;
using sound::RenderWave;
using sound::RenderWithChanges;
using sound::SampleAt;
using sound::SetWaveTone;
using sound::SquareWave;
using sound::ToneChange;
using sound::WavFile;

}  // namespace audio
