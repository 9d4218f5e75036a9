/*
 * Turns a timeline into 16-bit samples, in memory or as a WAV file. StepSource hands the tone
 * steps to the backend's renderer, which asks for the next change and removes it once used.
 * WriteTimelineWav refuses a tune that is too long before it opens the file, then renders and
 * appends one buffer at a time.
 */
#include "tools/muz/wav_out.h"

#include <algorithm>
#include <vector>

#include "platform/sound/square_wave.h"
#include "platform/sound/wav_file.h"
#include "tools/muz/muz_tune.h"

namespace muz {

namespace {

// The timeline's tone steps as the backend's changes, stamped with their
// sample exactly as the speaker stamps a change at that time.
struct StepSource {
    const Timeline* timeline;
    uint32_t rate_hz;
    // Index of the first step not yet used; it must outlive a single buffer.
    size_t next = 0;
    bool Peek(sound::ToneChange& change) const {
        if (next >= timeline->tones.size()) return false;
        const ToneStep& s = timeline->tones[next];
        // SampleAt takes microseconds, so 50 ms goes in as 50000.
        change = sound::ToneChange{s.hz, sound::SampleAt(s.ms * 1000, rate_hz)};
        return true;
    }
    void Pop() { ++next; }
};

}  // namespace

uint64_t SampleCount(const Timeline& t, uint32_t rate_hz) {
    return sound::SampleAt(t.end_ms * 1000, rate_hz);
}

void RenderTimeline(const Timeline& t, uint32_t rate_hz, int16_t* out, uint64_t count) {
    sound::SquareWave wave;
    wave.rate_hz = rate_hz;
    StepSource source{&t, rate_hz};
    sound::RenderWithChanges(wave, source, out, static_cast<size_t>(count));
}

bool WriteTimelineWav(const Timeline& t, uint32_t rate_hz, const std::string& path,
                      std::string& error, const std::vector<std::string>& inputs) {
    const uint64_t total = SampleCount(t, rate_hz);
    // Each sample takes 2 bytes.
    if (total * 2 > sound::kWavMaxDataBytes) {
        // The division drops part hours, hence "or more" in the message.
        const uint64_t hours = t.end_ms / 3600000;
        error = "the tune lasts " + std::to_string(hours) +
                " hours or more, too long for one WAV file at " + std::to_string(rate_hz) +
                " Hz (4 GiB at most); try a lower --rate or play part of it";
        return false;
    }
    sound::WavFile wav;
    if (!sound::OpenWav(wav, path, rate_hz, total, sound::WavKind::kWhole, inputs)) {
        error = wav.problem;
        return false;
    }
    // Wave and source live outside the loop so that the tone runs on across buffers.
    sound::SquareWave wave;
    wave.rate_hz = rate_hz;
    StepSource source{&t, rate_hz};
    std::vector<int16_t> buffer(1 << 16);
    uint64_t done = 0;
    while (done < total && wav.error == 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), total - done));
        sound::RenderWithChanges(wave, source, buffer.data(), n);
        sound::AppendWav(wav, buffer.data(), n);
        done += n;
    }
    // A failure leaves the old file as it was and no part of the new one.
    if (!sound::CloseWav(wav)) {
        error = wav.problem;
        return false;
    }
    return true;
}

}  // namespace muz
