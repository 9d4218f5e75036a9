#include "platform/sound/wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/sound/tests/signal.h"
#include "tests/support/files.h"
#include "tests/support/rename_fault.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::ListFolder;
using test_support::ReadText;
using test_support::TempDir;
using test_support::WriteText;

const std::string kOld = "an old recording the user kept\n";

std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>(i * 7 - 30000);
    return v;
}

TEST(WavFile, AWholeFileReplacesItsTargetOnlyWhenComplete) {
    TempDir dir;
    WriteText(dir / "out.wav", kOld);
    const std::vector<int16_t> samples = Ramp(1000);
    sound::WavFile wav;
    ASSERT_TRUE(sound::OpenWav(wav, dir / "out.wav", 8000, samples.size(), sound::WavKind::kWhole))
        << wav.problem;
    sound::AppendWav(wav, samples.data(), samples.size());
    EXPECT_EQ(ReadText(dir / "out.wav"), kOld);  // nothing seen before the end
    ASSERT_TRUE(sound::CloseWav(wav)) << wav.problem;
    const audio_test::Wav back = audio_test::ReadWav(dir / "out.wav");
    ASSERT_TRUE(back.ok) << back.problem;
    EXPECT_EQ(back.samples, samples);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"out.wav"});
    EXPECT_TRUE(sound::CloseWav(wav)) << "closing again still says it was saved";
}

// The last step, the rename over the old file, failing: a failure, with
// its reason, and the old file whole.
TEST(WavFile, AWholeFileThatCannotTakeItsPlaceIsAFailure) {
    TempDir dir;
    WriteText(dir / "out.wav", kOld);
    const std::vector<int16_t> samples = Ramp(1000);
    sound::WavFile wav;
    ASSERT_TRUE(sound::OpenWav(wav, dir / "out.wav", 8000, samples.size(), sound::WavKind::kWhole));
    sound::AppendWav(wav, samples.data(), samples.size());
    ASSERT_TRUE(test_support::FailNextRenameOnto(dir / "out.wav"));
    EXPECT_FALSE(sound::CloseWav(wav));
    test_support::ClearRenameFault();
    EXPECT_EQ(wav.error, EIO);
    EXPECT_NE(wav.problem.find("Input/output error"), std::string::npos) << wav.problem;
    EXPECT_EQ(ReadText(dir / "out.wav"), kOld);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"out.wav"});
    EXPECT_FALSE(sound::CloseWav(wav)) << "closing again still says it failed";
}

TEST(WavFile, AFullDiskKeepsTheOldFile) {
    TempDir dir;
    test_support::SmallDisk disk;
    std::string why;
    if (!disk.Mount(dir / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::string target = dir / "disk/out.wav";
    WriteText(target, kOld);
    const std::vector<int16_t> samples = Ramp(100000);
    sound::WavFile wav;
    ASSERT_TRUE(sound::OpenWav(wav, target, 8000, samples.size(), sound::WavKind::kWhole));
    sound::AppendWav(wav, samples.data(), samples.size());
    EXPECT_FALSE(sound::CloseWav(wav));
    EXPECT_NE(wav.problem.find("No space left"), std::string::npos) << wav.problem;
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(ListFolder(dir / "disk"), std::vector<std::string>{"out.wav"});
}

// A recording that ran out of room keeps the sound it had, in its place:
// nothing written after the failure, even once there is room again, so no
// later sound comes early across the lost stretch.
TEST(WavFile, ARecordingThatRanOutOfRoomKeepsWhatItHad) {
    TempDir dir;
    test_support::SmallDisk disk;
    std::string why;
    if (!disk.Mount(dir / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    WriteText(dir / "disk/filler", std::string(32 * 1024, 'x'));
    const std::string target = dir / "disk/live.wav";
    const std::vector<int16_t> samples = Ramp(60000);
    const size_t first = 30000;  // more than the room left
    sound::WavFile wav;
    ASSERT_TRUE(sound::OpenWav(wav, target, 8000)) << wav.problem;
    sound::AppendWav(wav, samples.data(), 1000);
    sound::PatchWavSizes(wav);
    sound::AppendWav(wav, samples.data() + 1000, first - 1000);
    ASSERT_NE(wav.error, 0) << "the disk did not fill";
    std::filesystem::remove(dir / "disk/filler");
    sound::AppendWav(wav, samples.data() + first, samples.size() - first);
    EXPECT_FALSE(sound::CloseWav(wav));
    EXPECT_NE(wav.problem.find("No space left"), std::string::npos) << wav.problem;
    const audio_test::Wav back = audio_test::ReadWav(target);
    ASSERT_TRUE(back.ok) << back.problem;
    ASSERT_LT(back.samples.size(), first);
    EXPECT_TRUE(std::equal(back.samples.begin(), back.samples.end(), samples.begin()));
    // After a failed write what reached the disk is not known: the header
    // keeps the size last written out whole.
    EXPECT_EQ(back.data_size, 2000u);
}

// At the 4 GiB limit of the format a recording takes the samples that fit,
// and nothing after, and its sizes stay those of a valid file. The fixture
// stands where a long recording stands, its sizes near the limit.
TEST(WavFile, ARecordingStopsGrowingAtTheLimitOfTheFormat) {
    TempDir dir;
    const std::vector<int16_t> samples = Ramp(100);
    for (uint64_t room : {uint64_t{10}, uint64_t{200}, uint64_t{202}, uint64_t{1000}}) {
        sound::WavFile wav;
        ASSERT_TRUE(sound::OpenWav(wav, dir / "long.wav", 8000)) << wav.problem;
        wav.data_bytes = sound::kWavMaxDataBytes - room;
        // Full only once a sample did not fit: filling it exactly is no loss.
        sound::AppendWav(wav, samples.data(), samples.size());
        EXPECT_EQ(wav.full, room / 2 < samples.size()) << room;
        sound::AppendWav(wav, samples.data(), samples.size());
        EXPECT_EQ(wav.full, room / 2 < 2 * samples.size()) << room;
        const uint64_t kept = std::min<uint64_t>(room / 2, 2 * samples.size());
        ASSERT_TRUE(sound::CloseWav(wav)) << wav.problem;
        const audio_test::Wav back = audio_test::ReadWav(dir / "long.wav");
        ASSERT_TRUE(back.ok) << back.problem;
        ASSERT_EQ(back.samples.size(), kept) << room;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(back.samples[i], samples[i % samples.size()]) << room << " at " << i;
        EXPECT_EQ(back.data_size, sound::kWavMaxDataBytes - room + 2 * kept) << room;
        EXPECT_EQ(back.riff_size, 36 + back.data_size) << room;
    }
}

TEST(WavFile, ARecordingIsThereAsItGrows) {
    TempDir dir;
    const std::vector<int16_t> samples = Ramp(500);
    sound::WavFile wav;
    ASSERT_TRUE(sound::OpenWav(wav, dir / "live.wav", 8000)) << wav.problem;
    sound::AppendWav(wav, samples.data(), samples.size());
    sound::PatchWavSizes(wav);
    const audio_test::Wav partway = audio_test::ReadWav(dir / "live.wav");
    EXPECT_TRUE(partway.ok) << partway.problem;
    EXPECT_EQ(partway.samples, samples);
    ASSERT_TRUE(sound::CloseWav(wav)) << wav.problem;
}

}  // namespace
