/*
 * Checks the WAV file that the speaker writes to the path in SPEAKER_WAV, and the clock its stamps
 * come from. The fixture points the variable at a temporary file and names a driver that does not
 * exist, both before Start. A test sends tone changes between Start and Stop, then compares the
 * file's samples with segments worked out from the same tune. The file is read after Stop, which
 * renders the rest.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/backends/audio/audio.h"
#include "platform/backends/audio/tests/tune.h"
#include "platform/sound/tests/signal.h"
#include "private/state.h"

namespace {

using namespace audio_test;

class WavSink : public ::testing::Test {
   protected:
    void SetUp() override {
        path_ = dir_ / (::testing::UnitTest::GetInstance()->current_test_info()->name() +
                        std::string(".wav"));
        SetEnv("SPEAKER_WAV", path_);
        // No sound card: the file must not depend on one.
        SetEnv("SDL_AUDIODRIVER", "no-such-driver");
    }
    // Stop comes first so that nothing is still writing when the file is removed; after a test's
    // own Stop it does nothing.
    void TearDown() override {
        audio::Stop();
        std::filesystem::remove(path_);
        ::unsetenv("SPEAKER_WAV");
        ::unsetenv("SDL_AUDIODRIVER");
    }
    // Does not wait for the tune to pass: stamps may lie ahead of the clock, and Stop still
    // renders through the last change.
    Wav PlayAndRead(const std::vector<Step>& tune) {
        audio::Start();
        for (const Step& s : tune) audio::SetTone(s.hz, s.at_us);
        audio::Stop();
        return ReadWav(path_);
    }
    test_support::TempDir dir_{"zen-audio"};
    std::string path_;
};

TEST_F(WavSink, HeaderDescribesMono16BitPcmAndItsSize) {
    const Wav w = PlayAndRead(KnownTune(0));
    ASSERT_TRUE(w.ok) << w.problem;
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate_hz, audio::kSampleRateHz);
    EXPECT_EQ(w.byte_rate, 2 * audio::kSampleRateHz);
    EXPECT_EQ(w.block_align, 2);
    EXPECT_EQ(w.fmt_size, 16u);
    // Before the samples stand 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk
    // header, 44 in all.
    EXPECT_EQ(w.data_size, w.file_size - 44);
    EXPECT_EQ(w.riff_size, w.file_size - 8);
    // The file runs at least to the last change.
    EXPECT_GE(w.samples.size(), audio::SampleAt(1000000));
}

TEST_F(WavSink, EveryBoundaryOnItsSampleAndEveryToneAtItsFrequency) {
    const auto tune = KnownTune(0);
    const Wav w = PlayAndRead(tune);
    ASSERT_TRUE(w.ok) << w.problem;
    const auto segments = SegmentsOf(tune);
    EXPECT_TRUE(MatchesTimeline(w.samples, segments, 0, w.samples.size()));
    // The same by ear: crossings give each tone's frequency.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        const Segment& seg = segments[i];
        // The last segment has no successor to end it, but it is the tune's closing silence, so no
        // tone goes unmeasured.
        const uint64_t end = segments[i + 1].start;
        const double hz = MeasuredHz(w.samples, seg.start, end);
        EXPECT_NEAR(hz, seg.hz, HzTolerance(seg.hz, seg.start, end))
            << "segment from sample " << seg.start;
    }
}

TEST_F(WavSink, StampsFromTheClockGiveExactLengths) {
    audio::Start();
    std::vector<Step> tune;
    for (uint32_t hz : {880u, 0u, 1500u, 0u}) {
        // One clock reading serves both the call and the expected tune, so a sleep that runs long
        // cannot upset the comparison.
        tune.push_back({hz, audio::NowUs()});
        audio::SetTone(hz, tune.back().at_us);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    audio::Stop();
    const Wav w = ReadWav(path_);
    ASSERT_TRUE(w.ok) << w.problem;
    EXPECT_TRUE(MatchesTimeline(w.samples, SegmentsOf(tune), 0, w.samples.size()));
    // Stop renders up to the moment it was called.
    EXPECT_GE(w.samples.size(), audio::SampleAt(tune.back().at_us + 30000));
}

TEST_F(WavSink, AnEarlierStampCountsAsTheLatestOne) {
    const Wav w = PlayAndRead({{440, 1000}, {1000, 50000}, {0, 20000}, {2000, 60000}, {0, 70000}});
    ASSERT_TRUE(w.ok) << w.problem;
    // The stop stamped 20000 counts as 50000, which leaves the 1000 Hz tone no length: 440 Hz runs
    // to 50000 us, then silence to 60000.
    EXPECT_TRUE(MatchesTimeline(
        w.samples, SegmentsOf({{440, 1000}, {1000, 50000}, {0, 50000}, {2000, 60000}, {0, 70000}}),
        0, w.samples.size()));
}

TEST_F(WavSink, SameTuneSameBytesWithOrWithoutADevice) {
    const auto tune = KnownTune(7);
    PlayAndRead(tune);
    // Kept in memory because the next Start writes to the same path.
    const auto without = ReadBytes(path_);
    SetEnv("SDL_AUDIODRIVER", "dummy");
    audio::Start();
    audio::WaitUntilSettled(audio::State());
    EXPECT_NE(audio::State().device.id.load(), 0u) << "the dummy driver opens a device";
    for (const Step& s : tune) audio::SetTone(s.hz, s.at_us);
    audio::Stop();
    EXPECT_EQ(ReadBytes(path_), without);
}

TEST_F(WavSink, LongTuneKeepsItsLastBoundaryExact) {
    std::vector<Step> tune;
    // A step is 999.984 samples at 48000 a second. Rounding each length to 1000 would put the last
    // change, at 31228667 us, on sample 1499000 instead of 1498976.
    for (int i = 0; i < 1500; ++i)
        tune.push_back({i % 3 == 2 ? 0u : 300u + 7u * static_cast<uint32_t>(i), 20833ull * i});
    const Wav w = PlayAndRead(tune);
    ASSERT_TRUE(w.ok) << w.problem;
    EXPECT_TRUE(MatchesTimeline(w.samples, SegmentsOf(tune), 0, w.samples.size()));
}

TEST_F(WavSink, WithoutSpeakerWavNoFileIsWritten) {
    ::unsetenv("SPEAKER_WAV");
    audio::Start();
    audio::SetTone(440, 0);
    audio::Stop();
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(WavSink, AFileThatCannotBeWrittenIsReportedAndSoundGoesOn) {
    struct Case {
        std::string path;
        const char* reason;
    };
    // The first path fails on opening, as its directory is missing; /dev/full opens and then
    // refuses the writes, so its error comes later.
    const Case cases[] = {
        {dir_ / "no-such-dir/tune.wav", "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const Case& c : cases) {
        SetEnv("SPEAKER_WAV", c.path);
        ::testing::internal::CaptureStderr();
        audio::Start();
        audio::SetTone(440, 0);
        audio::SetTone(0, 2000000);
        const uint64_t before = audio::NowUs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GT(audio::NowUs(), before) << "the clock runs";
        audio::Stop();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("SPEAKER_WAV"), std::string::npos) << err;
        EXPECT_NE(err.find(c.path), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // Kept for after the screen is back, until the next Start.
        EXPECT_EQ(audio::WavProblem() + "\n", err);
    }
    ::unsetenv("SPEAKER_WAV");
    audio::Start();
    audio::Stop();
    EXPECT_EQ(audio::WavProblem(), "");
}

TEST(AudioClock, StartsAtZeroAndRunsOnlyWhileStarted) {
    ::unsetenv("SPEAKER_WAV");
    SetEnv("SDL_AUDIODRIVER", "no-such-driver");
    audio::Stop();  // harmless when not started
    EXPECT_EQ(audio::NowUs(), 0u);
    audio::Start();
    const uint64_t first = audio::NowUs();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint64_t later = audio::NowUs();
    // The sleep may run long but not short, so only a lower bound is checked.
    EXPECT_GE(later, first + 5000);
    audio::Start();  // a second Start keeps the running clock
    EXPECT_GE(audio::NowUs(), later);
    audio::Stop();
    audio::Stop();
    EXPECT_EQ(audio::NowUs(), 0u);
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
