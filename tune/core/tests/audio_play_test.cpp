// A tune played through the real audio backend (its WAV copy), read back
// and measured: each note at its pitch for its length, silence between.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosui/install_block.h"
#include "platform/backends/audio/audio.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace {

using namespace tune;

constexpr int kRate = 48000;

// A machine whose delays move a timeline at once instead of sleeping; each
// tone change reaches the speaker stamped with its place on that timeline.
struct Timeline {
    uint64_t us = 0;
} g_timeline;

const pc::Machine kTimelineMachine = {
    [] {},
    [](uint64_t) {},
    [](uint32_t ms) { g_timeline.us += uint64_t{ms} * 1000; },
    [] { return static_cast<uint32_t>(g_timeline.us / 10000); },
    [](uint32_t hz) { audio::SetTone(hz, g_timeline.us); },
};

std::vector<int16_t> ReadSamples(const std::string& path) {
    const std::vector<uint8_t> b = test_support::ReadBytes(path);
    std::vector<int16_t> s;
    for (std::size_t i = 44; i + 1 < b.size(); i += 2)
        s.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
    return s;
}

// Equal temperament, octave 3 holding A = 440 Hz.
double Tempered(int pitch, int octave) {
    return 440.0 * std::pow(2.0, (octave - 3) + (pitch - 10) / 12.0);
}

struct Segment {
    int from_ms, to_ms;
    double hz;  // 0 = silence
};

TEST(AudioPlay, TuneSoundsAtItsPitchesForItsLengths) {
    test_support::TempDir dir("tune-core-audio");
    const std::string wav = dir / "tune_core_play.wav";
    ::setenv("SPEAKER_WAV", wav.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card needed, nothing heard
    dosui::ResetBlock();
    ResetTuneState();
    BuildPitchTables();
    dos::SetFreeMemory(kMemoryReserve + kPageCost + 10);
    AllocateNoteMemory();
    for (const MuzNote& e : {MakeNote(3, 10, 0, 500), MakeRest(250), MakeNote(4, 1, 5, 400),
                             MakeMarkerEntry('1'), MakeNote(5, 5, 0, 300), MakeNote(1, 8, 0, 200)})
        AppendEntry(e);

    g_timeline = {};
    audio::Start();
    pc::SetMachine(&kTimelineMachine);
    uint16_t pos = 0;
    PlayRange(pos, static_cast<uint16_t>(Tune().NoteCount - 1));
    pc::SetMachine(nullptr);
    audio::Stop();
    FreeNoteMemory();
    ::unsetenv("SPEAKER_WAV");
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(audio::WavProblem(), "");

    const auto s = ReadSamples(wav);
    ASSERT_GE(s.size(), static_cast<std::size_t>(1650 * kRate / 1000));
    const std::vector<Segment> want = {
        {0, 500, Tempered(10, 3)},    {500, 750, 0},
        {750, 950, Tempered(1, 4)},   {950, 1150, 0},
        {1150, 1450, Tempered(5, 5)}, {1450, 1650, Tempered(8, 1)},
    };
    for (const Segment& seg : want) {
        SCOPED_TRACE(::testing::Message() << seg.from_ms << ".." << seg.to_ms << " ms");
        // Leave a millisecond at each edge for the sample rounding.
        const std::size_t a = (seg.from_ms + 1) * kRate / 1000, b = (seg.to_ms - 1) * kRate / 1000;
        if (seg.hz == 0) {
            for (std::size_t i = a; i < b; ++i) ASSERT_EQ(s[i], 0) << "sample " << i;
            continue;
        }
        int edges = 0;
        for (std::size_t i = a + 1; i < b; ++i) {
            ASSERT_NE(s[i], 0) << "sample " << i;
            edges += (s[i] > 0) != (s[i - 1] > 0);
        }
        const double seconds = static_cast<double>(b - a) / kRate;
        EXPECT_NEAR(edges / 2.0 / seconds, seg.hz, seg.hz * 0.02 + 3);
    }
    // The tone starts on the first sample and ends on the 500 ms boundary.
    EXPECT_NE(s[0], 0);
    EXPECT_NE(s[500 * kRate / 1000 - 2], 0);
    EXPECT_EQ(s[500 * kRate / 1000 + 1], 0);
}

}  // namespace
