#include "platform/backends/audio/audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "private/state.h"

namespace audio {

namespace {

// Said on stderr at once, and kept for WavProblem: under the terminal
// backend stderr is the alternate screen, gone when the program ends.
void ReportWavProblem(AudioState& s, const WavFile& wav) {
    std::string text;
    if (!wav.problem.empty()) {
        text = "SPEAKER_WAV: " + wav.problem;
    } else if (wav.error != 0) {
        text = "SPEAKER_WAV: cannot write " + wav.path + ": " + std::strerror(wav.error);
    } else if (wav.full) {
        text = "SPEAKER_WAV: " + wav.path +
               " reached the 4 GiB limit of a WAV file; later sound is not in it";
    } else {
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!s.wav_problem.empty()) {
        s.wav_problem += "\n";
    }
    s.wav_problem += text;
}

struct DequeSource {
    std::deque<ToneChange>* changes;
    bool Peek(ToneChange& change) {
        if (changes->empty()) {
            return false;
        }
        change = changes->front();
        return true;
    }
    void Pop() { changes->pop_front(); }
};

// Renders the WAV file behind the clock; file writes stay off the program
// thread, so a long silence never stalls a key press.
void WavLoop(AudioState* s) {
    WavSink& w = s->wav;
    std::deque<ToneChange> pending;
    int16_t buffer[4096];
    uint64_t patched_at = 0;
    for (;;) {
        bool stopping = false;
        uint64_t target = 0;
        {
            std::unique_lock lock(w.mutex);
            // The file grows with the clock, so it can be followed while the
            // program runs; through a silence once a second is enough, and
            // a new change wakes it at once.
            if (w.wave.hz == 0 && pending.empty())
                w.wake.wait_for(lock, std::chrono::seconds(1),
                                [&] { return w.stopping || !w.incoming.empty(); });
            else
                w.wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return w.stopping; });
            while (!w.incoming.empty()) {
                pending.push_back(w.incoming.front());
                w.incoming.pop_front();
            }
            stopping = w.stopping;
            if (stopping) {
                target = w.end_sample;
            } else {
                const uint64_t now = NowUs();
                target = now > kWavLagUs ? SampleAt(now - kWavLagUs) : 0;
            }
        }
        DequeSource source{&pending};
        while (w.wave.position < target) {
            uint64_t n = target - w.wave.position;
            if (n > std::size(buffer)) {
                n = std::size(buffer);
            }
            RenderWithChanges(w.wave, source, buffer, static_cast<size_t>(n));
            AppendWav(w.file, buffer, static_cast<size_t>(n));
        }
        if (stopping) {
            return;
        }
        // Sizes kept up to date: every second of sound, each pass through a silence.
        const bool idle = w.wave.hz == 0 && pending.empty();
        if (w.wave.position - patched_at >= kSampleRateHz ||
            (idle && w.wave.position != patched_at)) {
            PatchWavSizes(w.file);
            patched_at = w.wave.position;
        }
    }
}

void StartWav(AudioState& s) {
    const char* path = std::getenv("SPEAKER_WAV");
    if (path == nullptr || *path == '\0') {
        return;
    }
    WavSink& w = s.wav;
    if (!OpenWav(w.file, path, kSampleRateHz)) {
        ReportWavProblem(s, w.file);
        return;
    }
    w.wave = SquareWave{};
    w.incoming.clear();
    w.stopping = false;
    w.end_sample = 0;
    w.active = true;
    w.thread = std::thread(WavLoop, &s);
}

void StopWav(AudioState& s, uint64_t end_sample) {
    WavSink& w = s.wav;
    if (!w.active) {
        return;
    }
    {
        std::lock_guard lock(w.mutex);
        w.stopping = true;
        w.end_sample = end_sample;
    }
    w.wake.notify_one();
    w.thread.join();
    if (!CloseWav(w.file) || w.file.full) {
        ReportWavProblem(s, w.file);
    }
    w.active = false;
}

}  // namespace

AudioState& State() {
    static AudioState state;
    return state;
}

void Start() {
    AudioState& s = State();
    if (s.started) {
        return;
    }
    s.last_us = 0;
    s.wav_problem.clear();
    // The timeline starts now; the device joins it when it is open, so the
    // program's first screen never waits for the sound card.
    s.t0 = std::chrono::steady_clock::now();
    s.started = true;
    StartWav(s);
    StartDevice(s);
}

void LookForDevice() {
    AudioState& s = State();
    if (s.started) {
        LetDeviceStart(s);
    }
}

void Stop() {
    AudioState& s = State();
    if (!s.started) {
        return;
    }
    const uint64_t now = NowUs();
    StopDevice(s);
    StopWav(s, SampleAt(now > s.last_us ? now : s.last_us));
    s.started = false;
}

void SetTone(uint32_t hz, uint64_t at_us) {
    AudioState& s = State();
    if (!s.started) {
        return;
    }
    if (at_us < s.last_us) {
        at_us = s.last_us;
    }
    s.last_us = at_us;
    const ToneChange change{hz, SampleAt(at_us)};
    SendToDevice(s, change);
    if (s.wav.active) {
        {
            std::lock_guard lock(s.wav.mutex);
            s.wav.incoming.push_back(change);
        }
        s.wav.wake.notify_one();  // it sleeps through silence
    }
}

std::string WavProblem() {
    return State().wav_problem;
}

uint64_t NowUs() {
    const AudioState& s = State();
    if (!s.started) {
        return 0;
    }
    const auto elapsed = std::chrono::steady_clock::now() - s.t0;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

}  // namespace audio
