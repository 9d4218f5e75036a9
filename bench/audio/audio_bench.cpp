#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/audio/audio.h"
#include "platform/backends/audio/private/state.h"
#include "platform/backends/audio/sound_names.h"
#include "platform/backends/audio/tone_ring.h"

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

// Voluntary context switches of every thread of this process so far: how
// often something woke up.
long Wakeups() {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
    }
    return total;
}

// What the program's first screen waits for: Start with a device (the dummy
// driver), or with none to be found.
void BM_StartUntilFirstScreen(benchmark::State& state) {
    ::unsetenv("SPEAKER_WAV");
    ::setenv("SDL_AUDIODRIVER", state.range(0) ? "dummy" : "no-such-driver", 1);
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        audio::Start();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        audio::WaitUntilSettled(audio::State());
        audio::Stop();
    }
    ::unsetenv("SDL_AUDIODRIVER");
}
BENCHMARK(BM_StartUntilFirstScreen)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

// The drivers an idle program may find: 0 whatever SDL picks (on a machine
// without a sound card, ALSA with no device), 1 ALSA with a device (its
// null device made the default, as a card would be), 2 SDL's dummy device.
const char* UseDriver(int64_t which) {
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("ALSA_CONFIG_PATH");
    if (which == 1) {
        static const std::string conf = [] {
            const std::string path =
                (std::filesystem::temp_directory_path() / "audio-bench-asound.conf").string();
            std::ofstream(path) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
            return path;
        }();
        ::setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "alsa", 1);
        return "alsa, a device";
    }
    if (which == 2) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        return "dummy";
    }
    return "default";
}

// An idle program: a short tone, then silence; wake-ups a second of the
// whole process over ten seconds once the silence has lasted.
void BM_IdleWakeupsPerSecond(benchmark::State& state) {
    ::unsetenv("SPEAKER_WAV");
    state.SetLabel(UseDriver(state.range(0)));
    audio::Start();
    audio::WaitUntilSettled(audio::State());
    const uint64_t now = audio::NowUs();
    audio::SetTone(440, now);
    audio::SetTone(0, now + 50000);
    std::this_thread::sleep_for(std::chrono::milliseconds(audio::kIdleCloseMs + 500));
    constexpr int kSeconds = 10;
    double woke = 0;
    for (auto _ : state) {
        const long before = Wakeups();
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        woke = static_cast<double>(Wakeups() - before - 1) / kSeconds;  // less this sleep
    }
    state.counters["wakeups_per_s"] = woke;
    state.counters["device_open"] = audio::State().device.id.load() != 0 ? 1 : 0;
    state.counters["available"] = audio::State().device.available.load() ? 1 : 0;
    audio::Stop();
    UseDriver(0);
}
BENCHMARK(BM_IdleWakeupsPerSecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A key press on an idle program whose device was closed: from the tone
// change to the first buffer the reopened device renders, against a device
// buffer (the delay allowed). The tone itself is due one offset later.
void BM_ToneAfterIdle(benchmark::State& state) {
    ::unsetenv("SPEAKER_WAV");
    state.SetLabel(UseDriver(state.range(0)));
    audio::Start();
    audio::WaitUntilSettled(audio::State());
    audio::AudioState& s = audio::State();
    double worst_us = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (s.device.id.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uint32_t opens = s.device.opens.load();
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        audio::SetTone(440, audio::NowUs());
        while (s.device.opens.load() == opens ||
               s.device.rendered.load() == s.device.opened_at.load())
            std::this_thread::yield();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count();
        worst_us = std::max(worst_us, us);
        state.PauseTiming();
        audio::SetTone(0, audio::NowUs());
        state.ResumeTiming();
    }
    state.counters["worst_us"] = worst_us;
    state.counters["buffer_us"] =
        1e6 * s.device.buffer_samples / static_cast<double>(audio::kSampleRateHz);
    audio::Stop();
    UseDriver(0);
}
BENCHMARK(BM_ToneAfterIdle)->Arg(2)->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
