#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/audio/audio.h"
#include "platform/backends/audio/square_wave.h"
#include "platform/backends/audio/tone_ring.h"
#include "platform/backends/audio/wav_file.h"

namespace {

// One device buffer of a sounding tone: the callback's work.
void BM_RenderBuffer(benchmark::State& state) {
    audio::SquareWave wave;
    audio::SetWaveTone(wave, 440);
    std::vector<int16_t> out(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        audio::RenderWave(wave, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderBuffer)->Arg(256)->Arg(512);

// A buffer with a change every 32 samples, through the ring as the callback
// reads it: the worst a fast tune can ask.
void BM_RenderBufferWithChanges(benchmark::State& state) {
    auto ring = std::make_unique<audio::ToneRing>();
    audio::SquareWave wave;
    std::vector<int16_t> out(512);
    uint64_t next = 0;
    uint32_t hz = 440;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            audio::PushTone(*ring, {hz, next});
            next += 32;
            hz = hz == 440 ? 880 : 440;
        }
        audio::RingSource source{ring.get()};
        audio::RenderWithChanges(wave, source, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_RenderBufferWithChanges);

// One second of sound into a WAV file.
void BM_WavSecond(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zen-audio-bench-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    audio::WavFile wav;
    audio::OpenWav(wav, path, audio::kSampleRateHz);
    audio::SquareWave wave;
    audio::SetWaveTone(wave, 440);
    std::vector<int16_t> out(audio::kSampleRateHz);
    for (auto _ : state) {
        audio::RenderWave(wave, out.data(), out.size());
        audio::AppendWav(wav, out.data(), out.size());
        if (wav.data_bytes > (uint64_t{1} << 28)) {
            state.PauseTiming();
            audio::CloseWav(wav);
            audio::OpenWav(wav, path, audio::kSampleRateHz);
            state.ResumeTiming();
        }
    }
    audio::CloseWav(wav);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * audio::kSampleRateHz);
}
BENCHMARK(BM_WavSecond);

// What a key press costs the program thread: one SetTone, with a device
// (the dummy driver) and the WAV file on.
void BM_SetTone(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zen-audio-bench-tone-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SPEAKER_WAV", path.c_str(), 1);
    audio::Start();
    uint32_t hz = 440;
    for (auto _ : state) {
        audio::SetTone(hz, audio::NowUs());
        hz = hz == 440 ? 0 : 440;
    }
    audio::Stop();
    std::filesystem::remove(path);
}
BENCHMARK(BM_SetTone)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
