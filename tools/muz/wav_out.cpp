#include "tools/muz/wav_out.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/backends/audio/square_wave.h"
#include "platform/backends/audio/wav_file.h"
#include "tools/muz/muz_tune.h"

namespace muz {

namespace {

// The timeline's tone steps as the backend's changes, stamped with their
// sample exactly as the speaker stamps a change at that time.
struct StepSource {
    const Timeline* timeline;
    uint32_t rate_hz;
    size_t next = 0;
    bool Peek(audio::ToneChange& change) const {
        if (next >= timeline->tones.size()) return false;
        const ToneStep& s = timeline->tones[next];
        change = audio::ToneChange{s.hz, audio::SampleAt(s.ms * 1000, rate_hz)};
        return true;
    }
    void Pop() { ++next; }
};

}  // namespace

uint64_t SampleCount(const Timeline& t, uint32_t rate_hz) {
    return audio::SampleAt(t.end_ms * 1000, rate_hz);
}

void RenderTimeline(const Timeline& t, uint32_t rate_hz, int16_t* out, uint64_t count) {
    audio::SquareWave wave;
    wave.rate_hz = rate_hz;
    StepSource source{&t, rate_hz};
    audio::RenderWithChanges(wave, source, out, static_cast<size_t>(count));
}

bool WriteTimelineWav(const Timeline& t, uint32_t rate_hz, const std::string& path,
                      std::string& error) {
    const uint64_t total = SampleCount(t, rate_hz);
    if (total * 2 > audio::kWavMaxDataBytes) {
        const uint64_t hours = t.end_ms / 3600000;
        error = "the tune lasts " + std::to_string(hours) +
                " hours or more, too long for one WAV file at " + std::to_string(rate_hz) +
                " Hz (4 GiB at most); try a lower --rate or play part of it";
        return false;
    }
    const bool in_place = WrittenInPlace(path);
    audio::WavFile wav;
    if (!audio::OpenWav(wav, path, rate_hz, total)) {
        error = "cannot write " + path + ": " + std::strerror(wav.error);
        return false;
    }
    audio::SquareWave wave;
    wave.rate_hz = rate_hz;
    StepSource source{&t, rate_hz};
    std::vector<int16_t> buffer(1 << 16);
    uint64_t done = 0;
    while (done < total && wav.error == 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), total - done));
        audio::RenderWithChanges(wave, source, buffer.data(), n);
        audio::AppendWav(wav, buffer.data(), n);
        done += n;
    }
    const bool ok = audio::CloseWav(wav);
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(wav.error ? wav.error : EIO);
        if (!in_place) ::unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace muz
