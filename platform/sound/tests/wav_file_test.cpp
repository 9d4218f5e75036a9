#include "platform/sound/wav_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/tests/signal.h"
#include "tests/support/files.h"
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
