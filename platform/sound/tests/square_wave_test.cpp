#include "platform/sound/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "platform/sound/tests/signal.h"

namespace {

using audio_test::Segment;
using sound::RenderWave;
using sound::SampleAt;
using sound::SetWaveTone;
using sound::SquareWave;
using sound::ToneChange;

struct VectorSource {
    std::deque<ToneChange> changes;
    bool Peek(ToneChange& c) {
        if (changes.empty()) return false;
        c = changes.front();
        return true;
    }
    void Pop() { changes.pop_front(); }
};

std::vector<int16_t> Render(SquareWave& wave, size_t count) {
    std::vector<int16_t> out(count, 12345);
    RenderWave(wave, out.data(), count);
    return out;
}

TEST(SampleAt, RoundsToTheNearestSampleFromAbsoluteTime) {
    struct Case {
        uint64_t at_us;
        uint64_t sample;
    };
    const Case cases[] = {
        {0, 0},
        {10, 0},          // 0.48 samples
        {11, 1},          // 0.528
        {20833, 1000},    // 999.984
        {20843, 1000},    // 1000.464
        {20844, 1001},    // 1000.512
        {999999, 48000},  // 47999.952
        {1000000, 48000},
        {1000011, 48001},                           // carries the remainder past a whole second
        {3600000000ull, 172800000ull},              // an hour
        {4000000000000000ull, 192000000000000ull},  // far beyond any session, no overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SampleAt(c.at_us), c.sample) << c.at_us << " us";
    }
    EXPECT_EQ(SampleAt(1000, 44100), 44u);  // 44.1
    EXPECT_EQ(SampleAt(12, 44100), 1u);     // 0.529
}

TEST(SquareWave, SilenceIsZeroAndAdvancesThePosition) {
    SquareWave wave;
    const auto out = Render(wave, 100);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    EXPECT_EQ(wave.position, 100u);
}

TEST(SquareWave, ToneStartsHighWithExactHalfPeriods) {
    SquareWave wave;
    SetWaveTone(wave, 1000);  // 48 samples a cycle
    const auto out = Render(wave, 96);
    for (size_t i = 0; i < 96; ++i) {
        const int16_t want = (i / 24) % 2 == 0 ? sound::kAmplitude : -sound::kAmplitude;
        ASSERT_EQ(out[i], want) << "sample " << i;
    }
}

// Over ten seconds each tone keeps the exact half-cycle pattern: runs of the
// two nearest whole lengths, and the crossing count of the ideal frequency.
TEST(SquareWave, FrequencyIsExactOverLongTones) {
    const uint32_t tones[] = {19,   37,   262,   440,   1000,  2637,
                              4186, 7040, 11025, 19999, 20000, 24000 / 2};
    const size_t n = 10 * sound::kSampleRateHz;
    for (uint32_t hz : tones) {
        SquareWave wave;
        SetWaveTone(wave, hz);
        const auto out = Render(wave, n);
        ASSERT_TRUE(audio_test::MatchesTimeline(out, {Segment{0, hz}}, 0, n)) << hz << " Hz";
        EXPECT_EQ(audio_test::Crossings(out, 0, n), 2 * (n - 1) * hz / sound::kSampleRateHz)
            << hz << " Hz";
        const double half = sound::kSampleRateHz / (2.0 * hz);
        size_t run = 1;
        for (size_t i = 1; i < n; ++i) {
            if (out[i] == out[i - 1]) {
                ++run;
                continue;
            }
            ASSERT_GE(run, static_cast<size_t>(std::floor(half))) << hz << " Hz at " << i;
            ASSERT_LE(run, static_cast<size_t>(std::ceil(half))) << hz << " Hz at " << i;
            run = 1;
        }
    }
}

TEST(SquareWave, ToneChangesRestartOrKeepTheCycle) {
    // A different tone restarts the cycle, high first; the same one again
    // carries on; inaudible ones are silence.
    struct Case {
        uint32_t first, second;
        std::vector<Segment> expect;
    };
    const Case cases[] = {
        {1000, 1000, {{0, 1000}}},           {1000, 440, {{0, 1000}, {30, 440}}},
        {440, 0, {{0, 440}, {30, 0}}},       {0, 440, {{0, 0}, {30, 440}}},
        {1000, 20001, {{0, 1000}, {30, 0}}}, {30000, 1000, {{0, 0}, {30, 1000}}},
    };
    for (const Case& c : cases) {
        SquareWave wave;
        SetWaveTone(wave, c.first);
        auto out = Render(wave, 30);
        SetWaveTone(wave, c.second);
        const auto rest = Render(wave, 100);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_TRUE(audio_test::MatchesTimeline(out, c.expect, 0, 130))
            << c.first << " then " << c.second;
    }
}

// Device buffers cut the timeline anywhere; the result must not depend on
// where. Late changes apply at once.
TEST(RenderWithChanges, SameSamplesWhateverTheBufferSize) {
    const std::deque<ToneChange> tune = {{440, 0},     {0, 1001}, {1000, 1500}, {2637, 1501},
                                         {2637, 2222}, {0, 4000}, {37, 4001},   {0, 9000}};
    const std::vector<Segment> expect = {{0, 440},  {1001, 0},  {1500, 1000}, {1501, 2637},
                                         {4000, 0}, {4001, 37}, {9000, 0}};
    const size_t total = 10000;
    for (size_t buffer : {size_t{1}, size_t{7}, size_t{256}, size_t{512}, size_t{1000}, total}) {
        SquareWave wave;
        VectorSource source{tune};
        std::vector<int16_t> out(total, 12345);
        for (size_t at = 0; at < total; at += buffer) {
            sound::RenderWithChanges(wave, source, out.data() + at, std::min(buffer, total - at));
        }
        EXPECT_TRUE(source.changes.empty());
        EXPECT_TRUE(audio_test::MatchesTimeline(out, expect, 0, total)) << "buffer " << buffer;
    }
}

TEST(RenderWithChanges, LateChangesApplyAtTheNextSample) {
    SquareWave wave;
    std::vector<int16_t> out(200, 12345);
    VectorSource none;
    sound::RenderWithChanges(wave, none, out.data(), 100);
    // Both were due long ago: only the last one sounds, from sample 100 on.
    VectorSource late{{{440, 10}, {1000, 20}, {0, 150}}};
    sound::RenderWithChanges(wave, late, out.data() + 100, 100);
    EXPECT_TRUE(audio_test::MatchesTimeline(out, {{0, 0}, {100, 1000}, {150, 0}}, 0, 200));
}

// Notes stamped at odd microsecond lengths land on the sample nearest their
// absolute time: the rounding of one note never carries into the next.
TEST(RenderWithChanges, NoCumulativeDriftOverManyNotes) {
    const uint64_t note_us = 20833;  // 999.984 samples
    const int notes = 3000;
    std::deque<ToneChange> tune;
    std::vector<Segment> expect;
    for (int i = 0; i < notes; ++i) {
        const uint64_t at = static_cast<uint64_t>(std::llround(i * note_us * 48000.0 / 1e6));
        const uint32_t hz = i % 2 == 0 ? 1000 : 440;
        tune.push_back({hz, SampleAt(i * note_us)});
        expect.push_back({at, hz});
    }
    const size_t total = expect.back().start + 2000;
    SquareWave wave;
    VectorSource source{tune};
    std::vector<int16_t> out(total);
    sound::RenderWithChanges(wave, source, out.data(), total);
    EXPECT_EQ(expect.back().start, 2999u * 1000u - 48u);  // 2999 notes of 999.984 samples
    EXPECT_TRUE(audio_test::MatchesTimeline(out, expect, 0, total));
}

}  // namespace
