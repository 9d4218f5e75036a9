// The SDL2 side of the speaker: a callback that renders the square wave from
// the tone changes in the ring. It never locks; it waits only when a driver
// asks for sound faster than real time (the disk driver does).
#include <SDL.h>

#include <thread>

#include "pacing.h"
#include "platform/backends/audio/audio.h"
#include "private/state.h"
#include "quiet_alsa.h"

namespace audio {

namespace {

void Callback(void* userdata, Uint8* stream, int len) {
    AudioState& s = *static_cast<AudioState*>(userdata);
    DeviceState& d = s.device;
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    const size_t count = static_cast<size_t>(len) / sizeof(int16_t);
    RingSource source{&d.ring};

    // Device sample p plays the program's sample p - offset. Render only
    // what lies at least the slack in the past, so a change made in time is
    // always here before its sample is rendered.
    const auto limit = [&] { return SampleAt(NowUs()) + d.offset_samples - kLateSlackSamples; };
    uint64_t allowed = limit();
    const uint64_t wait_us = WaitBeforeRenderUs(d.wave.position, count, allowed);
    if (wait_us != 0 && !d.closing.load(std::memory_order_relaxed)) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
        allowed = limit();
    }

    ToneChange next;
    while (source.Peek(next) && next.sample <= d.wave.position) {
        SetWaveTone(d.wave, next.hz);
        source.Pop();
    }
    const bool has_next = source.Peek(next);
    const uint64_t from = CatchUpPosition(d.wave.position, count, allowed, d.offset_samples,
                                          d.wave.hz != 0, has_next ? &next : nullptr);
    if (from != d.wave.position) {
        d.skipped.fetch_add(from - d.wave.position, std::memory_order_relaxed);
        d.wave.position = from;
    }

    RenderWithChanges(d.wave, source, out, count);
    d.rendered.store(d.wave.position, std::memory_order_release);
}

void FlushBacklog(DeviceState& d) {
    size_t sent = 0;
    while (sent < d.backlog.size() && PushTone(d.ring, d.backlog[sent])) {
        ++sent;
    }
    d.backlog.erase(d.backlog.begin(), d.backlog.begin() + static_cast<std::ptrdiff_t>(sent));
}

}  // namespace

void OpenDevice(AudioState& s) {
    DeviceState& d = s.device;
    d.id = 0;
    d.wave = SquareWave{};
    d.backlog.clear();
    ClearTones(d.ring);
    d.rendered.store(0);
    d.skipped.store(0);
    d.closing.store(false);
    d.driver.clear();

    // Signals belong to the program (the terminal restores itself on them).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        RestoreAlsa();
        return;  // no audio at all: silence
    }
    d.subsystem = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kSampleRateHz);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceBufferSamples;
    want.callback = Callback;
    want.userdata = &s;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts, the callback always sees 48 kHz mono.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        d.subsystem = false;
        RestoreAlsa();
        return;
    }
    d.id = id;
    const char* driver = SDL_GetCurrentAudioDriver();
    d.driver = driver != nullptr ? driver : "";
    d.buffer_samples = have.samples != 0 ? have.samples : kDeviceBufferSamples;
    // The callback renders up to two buffers ahead of what is heard.
    d.offset_samples = 2 * d.buffer_samples + kLateSlackSamples;
}

void ResumeDevice(AudioState& s) {
    if (s.device.id != 0) {
        SDL_PauseAudioDevice(s.device.id, 0);
    }
}

void CloseDevice(AudioState& s) {
    DeviceState& d = s.device;
    if (d.id != 0) {
        d.closing.store(true);
        SDL_CloseAudioDevice(d.id);
        d.id = 0;
    }
    if (d.subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        d.subsystem = false;
    }
    RestoreAlsa();
    d.backlog.clear();
}

void SendToDevice(AudioState& s, const ToneChange& change) {
    DeviceState& d = s.device;
    if (d.id == 0) {
        return;
    }
    FlushBacklog(d);
    const ToneChange shifted{change.hz, change.sample + d.offset_samples};
    if (!d.backlog.empty() || !PushTone(d.ring, shifted)) {
        d.backlog.push_back(shifted);
    }
}

}  // namespace audio
