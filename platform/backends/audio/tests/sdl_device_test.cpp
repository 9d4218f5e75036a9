// The real SDL path, with SDL's disk driver standing in for a sound card: it
// writes the raw samples the callback renders to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/audio/audio.h"
#include "platform/backends/audio/tests/tune.h"
#include "platform/sound/tests/signal.h"
#include "private/state.h"

namespace {

using namespace audio_test;

class DiskDevice : public ::testing::Test {
   protected:
    void SetUp() override {
        path_ = dir_ / (::testing::UnitTest::GetInstance()->current_test_info()->name() +
                        std::string(".raw"));
        ::unsetenv("SPEAKER_WAV");
        SetEnv("SDL_AUDIODRIVER", "disk");
        SetEnv("SDL_DISKAUDIODELAY", "0");
        SetEnv("SDL_DISKAUDIOFILE", path_);
    }
    void TearDown() override {
        audio::Stop();
        std::filesystem::remove(path_);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIODELAY");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    // Waits (without judging how long it takes) until the callback has
    // rendered past `sample`.
    static bool WaitRendered(uint64_t sample) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (audio::State().device.rendered.load() <= sample) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    test_support::TempDir dir_{"zen-audio"};
    // The file holds what the device played since it opened; before that
    // its sample count ran on as silence.
    std::vector<int16_t> DeviceSamples() {
        std::vector<int16_t> out(audio::State().device.opened_at.load(), 0);
        const auto file = Samples(ReadBytes(path_), 0);
        out.insert(out.end(), file.begin(), file.end());
        return out;
    }
    static void StartAndWait() {
        audio::Start();
        audio::WaitUntilSettled(audio::State());
    }
    static bool WaitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static bool WaitClosed() {
        return WaitFor([] { return audio::State().device.id.load() == 0; });
    }
    std::string path_;
};

// CPU time (in clock ticks) of the device thread SDL made for the speaker.
uint64_t SpeakerCpuTicks() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "speaker") continue;
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        uint64_t utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return utime + stime;
    }
    return 0;
}

// While the device is still paused SDL writes whole buffers of silence of its
// own; after that, sample p of the file is device sample p. Finds that lead
// from the first sound, where the tune's first tone must begin.
::testing::AssertionResult FindLead(const std::vector<int16_t>& s, uint64_t first_tone,
                                    uint64_t& lead) {
    uint64_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    if (first == s.size() || first < first_tone) {
        return ::testing::AssertionFailure()
               << "first sound at " << first << ", tune starts at " << first_tone;
    }
    lead = first - first_tone;
    const uint64_t buffer = audio::State().device.buffer_samples;
    if (lead % buffer != 0) {
        return ::testing::AssertionFailure()
               << "lead of " << lead << " samples is not whole buffers of " << buffer;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DiskDevice, TuneAheadOfTimePlaysEveryBoundaryOnItsSample) {
    StartAndWait();
    ASSERT_NE(audio::State().device.id.load(), 0u) << "the disk driver should open";
    EXPECT_EQ(audio::State().device.driver, "disk");
    const uint32_t offset = audio::State().device.offset_samples;
    // A small fixed offset: a few buffers, well under 50 ms.
    EXPECT_GT(offset, audio::State().device.buffer_samples);
    EXPECT_LT(offset, audio::kSampleRateHz / 20);

    const auto tune = KnownTune(audio::NowUs() + 50000);
    for (const Step& s : tune) audio::SetTone(s.hz, s.at_us);
    const uint64_t last = audio::SampleAt(tune.back().at_us) + offset;
    ASSERT_TRUE(WaitRendered(last + 2000));
    audio::Stop();

    const auto samples = DeviceSamples();
    uint64_t lead = 0;
    ASSERT_TRUE(FindLead(samples, SegmentsOf(tune, offset).front().start, lead));
    const auto segments = SegmentsOf(tune, offset + lead);
    EXPECT_TRUE(MatchesTimeline(samples, segments, 0, last + lead + 2000));
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        EXPECT_NEAR(MeasuredHz(samples, segments[i].start, segments[i + 1].start), segments[i].hz,
                    HzTolerance(segments[i].hz, segments[i].start, segments[i + 1].start))
            << "segment from sample " << segments[i].start;
    }
    EXPECT_EQ(audio::State().device.skipped.load(), 0u);
}

// A tune sent at once, before the device has opened, is shifted as the
// device's own changes are: it plays every boundary on its sample. A
// machine too busy to open the device before the tune begins makes the run
// void, and it is tried again.
TEST_F(DiskDevice, TuneSentBeforeTheDeviceOpensPlaysOnItsSamples) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // As in a fresh process: no device has opened yet.
        audio::State().device.offset_samples = 0;
        audio::Start();
        const auto tune = KnownTune(audio::NowUs() + 300000);
        for (const Step& s : tune) audio::SetTone(s.hz, s.at_us);
        audio::WaitUntilSettled(audio::State());
        ASSERT_NE(audio::State().device.id.load(), 0u);
        const uint32_t offset = audio::State().device.offset_samples;
        if (audio::State().device.opened_at.load() > audio::SampleAt(tune.front().at_us)) {
            audio::Stop();
            continue;
        }
        const uint64_t last = audio::SampleAt(tune.back().at_us) + offset;
        ASSERT_TRUE(WaitRendered(last + 2000));
        audio::Stop();
        const auto samples = DeviceSamples();
        uint64_t lead = 0;
        ASSERT_TRUE(FindLead(samples, SegmentsOf(tune, offset).front().start, lead));
        EXPECT_TRUE(
            MatchesTimeline(samples, SegmentsOf(tune, offset + lead), 0, last + lead + 2000));
        return;
    }
    GTEST_SKIP() << "the machine was too busy to open the device in time";
}

// The program's usual way: each change made at the moment it is due. A
// change made later than the slack may miss its sample by design; a loaded
// machine can make the test that late, so such a run is played again.
TEST_F(DiskDevice, ChangesMadeOnTimeKeepTheirExactSpacing) {
    const uint32_t tones[] = {523, 0, 659, 784, 0, 1047, 0};
    const uint64_t slack_us = uint64_t{audio::kLateSlackSamples} * 1000000 / audio::kSampleRateHz;
    for (int attempt = 0; attempt < 5; ++attempt) {
        StartAndWait();
        ASSERT_NE(audio::State().device.id.load(), 0u);
        const uint32_t offset = audio::State().device.offset_samples;
        std::vector<Step> tune;
        bool punctual = true;
        const uint64_t start = audio::NowUs() + 20000;
        for (size_t i = 0; i < std::size(tones); ++i) {
            const uint64_t due = start + i * 41667;  // an odd length: 2000.016 samples
            while (audio::NowUs() < due)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            tune.push_back({tones[i], due});
            audio::SetTone(tones[i], due);
            punctual = punctual && audio::NowUs() < due + slack_us / 2;
        }
        const uint64_t last = audio::SampleAt(tune.back().at_us) + offset;
        ASSERT_TRUE(WaitRendered(last + 1000));
        audio::Stop();
        if (!punctual) continue;
        const auto samples = DeviceSamples();
        uint64_t lead = 0;
        ASSERT_TRUE(FindLead(samples, SegmentsOf(tune, offset).front().start, lead));
        EXPECT_TRUE(
            MatchesTimeline(samples, SegmentsOf(tune, offset + lead), 0, last + lead + 1000));
        return;
    }
    GTEST_SKIP() << "the machine was too busy to make the calls on time";
}

TEST_F(DiskDevice, StopEndsTheStreamAndAgainStartsAfresh) {
    for (int round = 0; round < 2; ++round) {
        StartAndWait();
        ASSERT_NE(audio::State().device.id.load(), 0u);
        const uint32_t offset = audio::State().device.offset_samples;
        const std::vector<Step> tune = {{1000 + 500u * static_cast<uint32_t>(round), 50000},
                                        {0, 70000}};
        for (const Step& s : tune) audio::SetTone(s.hz, s.at_us);
        ASSERT_TRUE(WaitRendered(audio::SampleAt(70000) + offset + 100));
        audio::Stop();
        const auto samples = DeviceSamples();
        uint64_t lead = 0;
        ASSERT_TRUE(FindLead(samples, SegmentsOf(tune, offset).front().start, lead))
            << "round " << round;
        EXPECT_TRUE(MatchesTimeline(samples, SegmentsOf(tune, offset + lead), 0, samples.size()))
            << "round " << round;
    }
}

// A silent speaker gives its device back after a while, so an idle program
// is not woken for every buffer; the next tone opens it again and still
// plays on its own sample. A sounding one keeps it.
TEST_F(DiskDevice, SilenceClosesTheDeviceAndTheNextToneOpensIt) {
    StartAndWait();
    ASSERT_NE(audio::State().device.id.load(), 0u);
    const uint64_t start = audio::NowUs() + 20000;
    audio::SetTone(1000, start);
    audio::SetTone(0, start + 40000);
    ASSERT_TRUE(WaitClosed()) << "still open after 20 s of silence";
    // Never before the silence has lasted its while.
    EXPECT_GE(audio::NowUs(), start + 40000 + uint64_t{audio::kIdleCloseMs} * 1000);
    EXPECT_EQ(audio::State().device.opens.load(), 1u);

    // A tune due a little later opens the device in time for its first
    // sample. A machine too busy to open it in time makes the run void, and
    // it is tried again once the device has closed once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t opens = audio::State().device.opens.load();
        const uint64_t again = audio::NowUs() + 300000;
        const std::vector<Step> tune = {{1500, again}, {0, again + 30000}};
        for (const Step& step : tune) audio::SetTone(step.hz, step.at_us);
        ASSERT_TRUE(WaitFor([&] { return audio::State().device.opens.load() > opens; }));
        const uint32_t offset = audio::State().device.offset_samples;
        if (audio::State().device.opened_at.load() > audio::SampleAt(again) + offset) {
            ASSERT_TRUE(WaitClosed());
            continue;
        }
        ASSERT_TRUE(WaitRendered(audio::SampleAt(again + 30000) + offset + 100));
        // A held tone keeps the device however long it sounds, and the
        // speaker's thread sleeps meanwhile.
        audio::SetTone(880, audio::NowUs());
        const uint64_t held = audio::State().device.rendered.load();
        const uint64_t cpu = SpeakerCpuTicks();
        ASSERT_TRUE(
            WaitRendered(held + audio::kSampleRateHz * (audio::kIdleCloseMs + 1000) / 1000));
        EXPECT_LT(SpeakerCpuTicks() - cpu, uint64_t(sysconf(_SC_CLK_TCK)) / 10);
        EXPECT_NE(audio::State().device.id.load(), 0u);
        EXPECT_EQ(audio::State().device.opens.load(), opens + 1);
        audio::Stop();

        // The file is what the latest device played.
        const auto samples = DeviceSamples();
        uint64_t lead = 0;
        ASSERT_TRUE(FindLead(samples, SegmentsOf(tune, offset).front().start, lead));
        EXPECT_TRUE(MatchesTimeline(samples, SegmentsOf(tune, offset + lead), 0,
                                    audio::SampleAt(again + 30000) + offset + lead + 100));
        return;
    }
    GTEST_SKIP() << "the machine was too busy to open the device in time";
}

TEST(NoDevice, SilenceAndNoError) {
    ::unsetenv("SPEAKER_WAV");
    for (const char* driver : {"no-such-driver", "dummy"}) {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        ::testing::internal::CaptureStderr();
        audio::Start();
        audio::WaitUntilSettled(audio::State());
        const bool open = audio::State().device.id.load() != 0;
        audio::SetTone(440, audio::NowUs());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        audio::SetTone(0, audio::NowUs());
        // Without a device a long session's changes are not kept for one.
        if (!open) {
            for (uint32_t i = 0; i < 2 * audio::ToneRing::kCapacity; ++i)
                audio::SetTone(i % 2 == 0 ? 440 : 0, audio::NowUs());
            EXPECT_TRUE(audio::State().device.backlog.empty()) << driver;
        }
        audio::Stop();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << driver;
        // The dummy driver is a device that plays into nothing; a driver
        // that does not exist leaves no device.
        EXPECT_EQ(open, std::string(driver) == "dummy") << driver;
        EXPECT_EQ(audio::State().device.id.load(), 0u) << driver;
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

// ALSA's library writes its complaints to stderr, which is the program's
// screen; without a card they must not show.
TEST(NoDevice, AlsaWithoutACardSaysNothing) {
    if (std::filesystem::exists("/dev/snd")) {
        GTEST_SKIP() << "this machine has sound cards";
    }
    ::unsetenv("SPEAKER_WAV");
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::testing::internal::CaptureStderr();
    audio::Start();
    audio::WaitUntilSettled(audio::State());
    const bool open = audio::State().device.id.load() != 0;
    audio::Stop();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(open);
    ::unsetenv("SDL_AUDIODRIVER");
}

// Threads of this process that SDL started ("SDLAudioP2", "SDLHotplugALSA").
std::vector<std::string> SdlThreads() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind("SDL", 0) == 0) names.push_back(name);
    }
    return names;
}

// SDL's ALSA driver polls for new cards ten times a second while its audio
// subsystem is up, card or no card. An idle speaker leaves nothing of SDL's
// running: with a device (ALSA's null device as the default, in place of a
// card) once the silence has closed it, without one at once.
TEST(IdleSpeaker, LeavesNoThreadOfSdlRunning) {
    test_support::TempDir dir{"zen-alsa"};
    struct Case {
        const char* what;
        const char* pcm;
        bool opens;
    };
    for (const Case& c :
         {Case{"a device", "type null", true}, Case{"no device", "type hw card 99", false}}) {
        SCOPED_TRACE(c.what);
        const std::string conf = dir.path() + "/asound.conf";
        std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\npcm.!default { " << c.pcm << " }\n";
        ::unsetenv("SPEAKER_WAV");
        ::setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "alsa", 1);
        audio::Start();
        audio::WaitUntilSettled(audio::State());
        EXPECT_EQ(audio::State().device.id.load() != 0, c.opens);
        if (c.opens) {
            // While the device is open the driver polls (the thread names
            // itself once it runs).
            auto polling = [] {
                const auto running = SdlThreads();
                return std::find(running.begin(), running.end(), "SDLHotplugALSA") != running.end();
            };
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!polling() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(polling());
            const uint64_t now = audio::NowUs();
            audio::SetTone(440, now);
            audio::SetTone(0, now + 30000);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((audio::State().device.id.load() != 0 || !SdlThreads().empty()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(audio::State().device.id.load(), 0u);
        EXPECT_EQ(SdlThreads(), std::vector<std::string>{});
        audio::Stop();
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
