// The SDL2 side of the speaker: a callback that renders the square wave from
// the tone changes in the ring. It never locks; it waits only when a driver
// asks for sound faster than real time (the disk driver does).
//
// SDL keeps waking a paused device for every buffer, so a silent speaker
// closes its device instead: after a second of silence the device thread
// closes it, and the next tone opens it again. The ring outlives the device,
// so changes made meanwhile are played by the next one. The audio subsystem
// goes with the device: SDL's ALSA driver polls for new cards ten times a
// second for as long as it is initialised, card or no card.
#include <thread>

#include "pacing.h"
#include "platform/backends/audio/audio.h"
#include "private/state.h"
#include "quiet_alsa.h"
#include "sdl_library.h"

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

    uint64_t consumed = d.consumed.load(std::memory_order_relaxed);
    ToneChange next;
    while (source.Peek(next) && next.sample <= d.wave.position) {
        SetWaveTone(d.wave, next.hz);
        source.Pop();
        ++consumed;
    }
    const bool has_next = source.Peek(next);
    const uint64_t from = CatchUpPosition(d.wave.position, count, allowed, d.offset_samples,
                                          d.wave.hz != 0, has_next ? &next : nullptr);
    if (from != d.wave.position) {
        d.skipped.fetch_add(from - d.wave.position, std::memory_order_relaxed);
        d.wave.position = from;
    }

    // Counted as RenderWithChanges takes them.
    struct CountingSource {
        RingSource ring;
        uint64_t* taken;
        bool Peek(ToneChange& change) { return ring.Peek(change); }
        void Pop() {
            ring.Pop();
            ++*taken;
        }
    } counting{source, &consumed};
    RenderWithChanges(d.wave, counting, out, count);
    d.consumed.store(consumed, std::memory_order_release);
    d.rendered.store(d.wave.position, std::memory_order_release);

    // Silence with nothing left to play: tell the device thread once, so
    // that it can close the device when the silence lasts.
    if (d.wave.hz == 0 && !source.Peek(next)) {
        if (d.silent_after.load(std::memory_order_relaxed) != consumed + 1) {
            d.silent_from.store(d.wave.position, std::memory_order_relaxed);
            d.silent_after.store(consumed + 1, std::memory_order_release);
            d.kick.release();
        }
    } else {
        d.silent_after.store(0, std::memory_order_relaxed);
    }
}

void FlushBacklog(DeviceState& d) {
    size_t sent = 0;
    while (sent < d.backlog.size() && PushTone(d.ring, d.backlog[sent])) {
        ++sent;
    }
    d.backlog.erase(d.backlog.begin(), d.backlog.begin() + static_cast<std::ptrdiff_t>(sent));
}

// SDL's audio subsystem, brought up with each open of the device. ALSA
// stays loaded (and quiet) from the first open to the end of the run, so
// the next bring-up is quick.
bool InitSubsystem(DeviceState& d) {
    if (d.subsystem) {
        return true;
    }
    // Signals belong to the program (the terminal restores itself on them).
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Sdl().SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
    QuietAlsa();
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;  // no audio at all: silence
    }
    d.subsystem = true;
    const char* driver = Sdl().GetCurrentAudioDriver();
    d.driver = driver != nullptr ? driver : "";
    return true;
}

void QuitSubsystem(DeviceState& d) {
    if (d.subsystem) {
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        d.subsystem = false;
    }
}

// Opens the device and starts it where the device would stand had it run
// all along, so a change made just before plays on its own sample.
bool OpenNow(AudioState& s) {
    DeviceState& d = s.device;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kSampleRateHz);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceBufferSamples;
    want.callback = Callback;
    want.userdata = &s;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts, the callback always sees 48 kHz mono.
    const SDL_AudioDeviceID id = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        return false;
    }
    const uint32_t buffer = have.samples != 0 ? have.samples : kDeviceBufferSamples;
    // The callback renders up to two buffers ahead of what is heard.
    const uint32_t offset = 2 * buffer + kLateSlackSamples;
    const uint64_t allowed = SampleAt(NowUs()) + offset - kLateSlackSamples;
    const uint64_t resume_at = allowed > buffer ? allowed - buffer : 0;
    if (resume_at > d.wave.position) {
        d.wave.position = resume_at;
    }
    d.opened_at.store(d.wave.position);
    d.rendered.store(d.wave.position);
    d.silent_after.store(0);
    d.closing.store(false);
    {
        // The program thread shifts its changes by the offset, under the lock.
        std::lock_guard lock(d.control);
        d.buffer_samples = buffer;
        d.offset_samples = offset;
        d.id.store(id);
        d.wanted = false;
    }
    d.opens.fetch_add(1);
    Sdl().PauseAudioDevice(id, 0);
    return true;
}

void CloseNow(DeviceState& d) {
    const uint32_t id = d.id.load();
    if (id == 0) {
        return;
    }
    d.closing.store(true);
    Sdl().CloseAudioDevice(id);  // waits for a callback under way
    d.id.store(0);
}

int DeviceLoop(void* data) {
    AudioState* s = static_cast<AudioState*>(data);
    DeviceState& d = s->device;
    const bool ok = InitSubsystem(d) && OpenNow(*s);
    if (!ok) {
        // No device: nothing of SDL's is left running.
        QuitSubsystem(d);
        RestoreAlsa();
        d.available.store(false);
    }
    d.settled.store(true);
    if (!ok) {
        return 0;
    }
    const uint64_t grace = uint64_t{kSampleRateHz} * kIdleCloseMs / 1000;
    for (;;) {
        bool open = false;
        bool wanted = false;
        {
            std::lock_guard lock(d.control);
            if (d.stopping) {
                return 0;
            }
            open = d.id.load() != 0;
            wanted = d.wanted;
        }
        if (!open) {
            if (!wanted) {
                d.kick.acquire();
            } else if (!InitSubsystem(d) || !OpenNow(*s)) {
                // The card went away: try again with the next change.
                QuitSubsystem(d);
                std::lock_guard lock(d.control);
                d.wanted = false;
            }
            continue;
        }
        const uint64_t silent_after = d.silent_after.load(std::memory_order_acquire);
        if (silent_after == 0) {
            d.kick.acquire();  // sounding: the callback says when it stops
            continue;
        }
        const uint64_t from = d.silent_from.load(std::memory_order_relaxed);
        const uint64_t rendered = d.rendered.load(std::memory_order_acquire);
        const uint64_t silent_for = rendered > from ? rendered - from : 0;
        if (silent_for < grace) {
            const uint64_t left_us = (grace - silent_for) * 1000000 / kSampleRateHz + 1000;
            (void)d.kick.try_acquire_for(std::chrono::microseconds(left_us));
            continue;
        }
        // Every change sent so far was taken before this silence began, so
        // nothing is lost by closing; a change being sent now waits for the
        // lock and then asks for the device again.
        bool closed = false;
        {
            std::lock_guard lock(d.control);
            if (!d.stopping && d.silent_after.load(std::memory_order_acquire) == d.sent + 1 &&
                d.backlog.empty()) {
                CloseNow(d);
                closed = true;
            }
        }
        // Outside the lock: the ALSA driver may take a tenth of a second to
        // stop its polling, and a tone change must not wait for that.
        if (closed) {
            QuitSubsystem(d);
        }
    }
}

}  // namespace

void StartDevice(AudioState& s) {
    DeviceState& d = s.device;
    d.id.store(0);
    d.subsystem = false;
    d.driver.clear();
    d.wave = SquareWave{};
    d.backlog.clear();
    ClearTones(d.ring);
    d.rendered.store(0);
    d.skipped.store(0);
    d.closing.store(false);
    d.stopping = false;
    d.wanted = false;
    d.sent = 0;
    d.available.store(true);
    d.settled.store(false);
    d.consumed.store(0);
    d.silent_after.store(0);
    d.silent_from.store(0);
    d.opened_at.store(0);
    d.opens.store(0);
    while (d.kick.try_acquire()) {
    }
    // SDL is loaded off the program thread, once its first screen is out
    // or the first tone comes. The device loop runs on a thread SDL makes:
    // SDL keeps data of its own per thread, freed only for the threads it
    // made.
    d.thread = nullptr;
    while (d.go.try_acquire()) {
    }
    d.go_given.store(false);
    d.starter = std::thread([&s] {
        DeviceState& d = s.device;
        d.go.acquire();
        bool stopping = false;
        {
            std::lock_guard lock(d.control);
            stopping = d.stopping;
        }
        if (!stopping && LoadSdl()) {
            d.thread = Sdl().CreateThread(DeviceLoop, "speaker", &s);
        }
        if (d.thread == nullptr) {
            d.available.store(false);
            d.settled.store(true);
        }
    });
}

void LetDeviceStart(AudioState& s) {
    DeviceState& d = s.device;
    if (!d.go_given.exchange(true)) {
        d.go.release();
    }
}

void StopDevice(AudioState& s) {
    DeviceState& d = s.device;
    {
        std::lock_guard lock(d.control);
        d.stopping = true;
    }
    LetDeviceStart(s);
    if (d.starter.joinable()) {
        d.starter.join();
    }
    if (d.thread == nullptr) {
        return;
    }
    d.kick.release();
    Sdl().WaitThread(static_cast<SDL_Thread*>(d.thread), nullptr);
    d.thread = nullptr;
    CloseNow(d);
    QuitSubsystem(d);
    RestoreAlsa();
    d.backlog.clear();
}

void WaitUntilSettled(AudioState& s) {
    LetDeviceStart(s);
    while (!s.device.settled.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SendToDevice(AudioState& s, const ToneChange& change) {
    DeviceState& d = s.device;
    LetDeviceStart(s);
    if (!d.available.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard lock(d.control);
    FlushBacklog(d);
    // offset_samples is set by the first open; until then changes are
    // shifted by what it will be.
    const uint32_t offset =
        d.offset_samples != 0 ? d.offset_samples : 2 * kDeviceBufferSamples + kLateSlackSamples;
    const ToneChange shifted{change.hz, change.sample + offset};
    if (!d.backlog.empty() || !PushTone(d.ring, shifted)) {
        d.backlog.push_back(shifted);
    }
    ++d.sent;
    if (d.id.load() == 0 && !d.wanted) {
        d.wanted = true;
        d.kick.release();
    }
}

}  // namespace audio
