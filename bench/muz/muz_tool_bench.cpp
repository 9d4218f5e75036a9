// The muz commands on the largest inputs they take: a full tune of 63,487
// entries to WAV and to MIDI, a 1 MB MIDI file imported, and the peak memory
// of the import in a process of its own. Goal: wav and
// midi each under 100 ms apart from the audio samples themselves, which are
// measured on their own (seconds of sound rendered and written per second).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/scratch_folder.h"
#include "tools/muz/midi_in.h"
#include "tools/muz/midi_out.h"
#include "tools/muz/muz_tune.h"
#include "tools/muz/timeline.h"
#include "tools/muz/wav_out.h"

namespace {

std::string Dir() {
    return bench::ScratchFolder("muz-tool-bench");
}

// Notes of every pitch, octave and staccato, rests and a few markers.
const std::string& FullTuneFile() {
    static std::string path = [] {
        muz::Tune t;
        for (int m = 0; m < 10; ++m) t.markers.pos[m] = tune::kMarkerUnset;
        for (uint32_t i = 0; i < muz::kMaxEntries; ++i) {
            if (i % 6000 == 5) {
                t.markers.pos[i / 6000] = static_cast<uint16_t>(t.entries.size());
                t.entries.push_back(tune::MakeMarkerEntry(static_cast<char>('0' + i / 6000)));
            } else if (i % 7 == 3) {
                t.entries.push_back(tune::MakeRest(static_cast<uint16_t>(20 + i % 200)));
            } else {
                t.entries.push_back(tune::MakeNote(
                    static_cast<uint8_t>(1 + i % 7), static_cast<uint8_t>(1 + i % 12),
                    static_cast<uint8_t>(i % 11), static_cast<uint16_t>(10 + i % 490)));
            }
        }
        t.info.count = static_cast<uint16_t>(t.entries.size());
        std::string p = Dir() + "/FULL.MUZ", error;
        if (!muz::WriteMuzFile(p, t, error)) std::abort();
        return p;
    }();
    return path;
}

muz::Tune ReadFull() {
    muz::Tune t;
    std::string error;
    if (!muz::ReadMuzFile(FullTuneFile(), t, error)) std::abort();
    return t;
}

// What `muz wav` does before the first sample: read the tune, play it onto
// the timeline, stamp every change with its sample.
void BM_WavFullTuneWithoutSamples(benchmark::State& state) {
    for (auto _ : state) {
        const muz::Tune t = ReadFull();
        const muz::Timeline tl = muz::BuildTimeline(t, 0, static_cast<uint32_t>(t.entries.size()));
        benchmark::DoNotOptimize(muz::SampleCount(tl, 48000));
    }
}
BENCHMARK(BM_WavFullTuneWithoutSamples)->Unit(benchmark::kMillisecond);

// The samples: half a minute of the tune's sound rendered and written at
// 48 kHz.
void BM_WavSamples(benchmark::State& state) {
    muz::Tune t = ReadFull();
    t.entries.resize(250);  // about 33 seconds
    const muz::Timeline tl = muz::BuildTimeline(t, 0, 249);
    const std::string out = Dir() + "/part.wav";
    for (auto _ : state) {
        std::string error;
        if (!muz::WriteTimelineWav(tl, 48000, out, error)) state.SkipWithError(error.c_str());
    }
    state.counters["sound_s"] = static_cast<double>(tl.end_ms) / 1000;
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(tl.end_ms) / 1000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WavSamples)->Unit(benchmark::kMillisecond);

// `muz midi` of the full tune: read, timeline, MIDI events, file written.
void BM_MidiFullTune(benchmark::State& state) {
    const std::string out = Dir() + "/full.mid";
    for (auto _ : state) {
        const muz::Tune t = ReadFull();
        const muz::Timeline tl = muz::BuildTimeline(t, 0, static_cast<uint32_t>(t.entries.size()));
        const muz::MidiOutcome r = muz::WriteTimelineMidi(t, tl, muz::MidiOptions{}, out);
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
    }
}
BENCHMARK(BM_MidiFullTune)->Unit(benchmark::kMillisecond);

// A MIDI file of four tracks of chords of about `bytes` bytes (at 1 MB the
// top line stays within a tune's entries).
std::vector<uint8_t> ChordsMidi(size_t bytes) {
    {
        auto be = [](std::vector<uint8_t>& b, uint32_t v, int n) {
            for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        std::vector<uint8_t> b = {'M', 'T', 'h', 'd'};
        be(b, 6, 4);
        be(b, 1, 2);
        be(b, 4, 2);
        be(b, 480, 2);
        for (int track = 0; track < 4; ++track) {
            std::vector<uint8_t> body;
            if (track == 0) body.insert(body.end(), {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20});
            for (int i = 0; body.size() < bytes / 4; ++i) {
                const uint8_t key = static_cast<uint8_t>(40 + (i * 5 + track * 7) % 40);
                body.insert(body.end(), {0, static_cast<uint8_t>(0x90 | track), key, 100});
                body.insert(body.end(), {0x83, 0x60, static_cast<uint8_t>(0x80 | track), key, 0});
                if (i % 97 == 0)
                    body.insert(body.end(),
                                {0, 0xFF, 0x51, 3, 0x06, static_cast<uint8_t>(i & 0xFF), 0x20});
            }
            body.insert(body.end(), {0, 0xFF, 0x2F, 0});
            b.insert(b.end(), {'M', 'T', 'r', 'k'});
            be(b, static_cast<uint32_t>(body.size()), 4);
            b.insert(b.end(), body.begin(), body.end());
        }
        return b;
    }
}

const std::vector<uint8_t>& MegabyteMidi() {
    static std::vector<uint8_t> bytes = ChordsMidi(1000000);
    return bytes;
}

void BM_ImportMegabyte(benchmark::State& state) {
    const std::string out = Dir() + "/IMPORT.MUZ";
    size_t entries = 0;
    for (auto _ : state) {
        const muz::ImportResult r = muz::ImportMidi(MegabyteMidi(), {});
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        std::string error;
        if (!muz::WriteMuzFile(out, r.tunes[0], error)) state.SkipWithError(error.c_str());
        entries = r.tunes[0].entries.size();
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(MegabyteMidi().size()));
}
BENCHMARK(BM_ImportMegabyte)->Unit(benchmark::kMillisecond);

// The built `muz import` on a file of state.range(0) MB, in a process of
// its own: its peak resident memory. Goal: under 10 times the file's size
// plus 20 MB.
void BM_ImportPeakMemory(benchmark::State& state) {
    const size_t mb = static_cast<size_t>(state.range(0));
    const std::string in = Dir() + "/chords" + std::to_string(mb) + ".mid";
    const std::string out = Dir() + "/PEAK.MUZ";
    // The muz built beside this bench.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) std::abort();
    const std::string bench(self, static_cast<size_t>(n));
    const std::string muz = bench.substr(0, bench.rfind('/')) + "/../bin/muz";
    {
        const std::vector<uint8_t> bytes = ChordsMidi(mb << 20);
        std::string error;
        if (!muz::WriteWholeFile(in, bytes, error)) std::abort();
    }
    long peak_kb = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(muz.c_str(), muz.c_str(), "import", in.c_str(), out.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
            state.SkipWithError("muz did not run");
        peak_kb = std::max(peak_kb, usage.ru_maxrss);
    }
    state.counters["file_MB"] = static_cast<double>(mb);
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
    state.counters["peak_per_file_byte"] =
        (static_cast<double>(peak_kb) / 1024.0 - 20.0) / static_cast<double>(mb);
}
BENCHMARK(BM_ImportPeakMemory)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(60)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
