/*
 * Tests the WAV reader and the tone analysis on files built in memory. WavBytes wraps samples in a
 * file and Square makes tones of a known pitch; the tests write the bytes to a TempDir and read
 * them back. The expected positions are sums of the lengths put in.
 */
#include "tests/support/wav.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace test_support {
namespace {

// A 16-bit mono PCM file at 8000 Hz with an extra chunk before the data.
std::string WavBytes(const std::vector<int16_t>& samples) {
    // The bytes are copied in host order, which fits the little-endian WAV format only on a
    // little-endian host.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::string data(samples.size() * 2, '\0');
    std::memcpy(data.data(), samples.data(), data.size());
    // The LIST chunk has an odd size of 3, so a pad byte follows that its size does not count.
    std::string body = "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
                       u16(16) + "LIST" + u32(3) + "abc" + std::string(1, '\0') + "data" +
                       u32(static_cast<uint32_t>(data.size())) + data;
    return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

// Square waves: n half-waves of `half` samples each, starting high.
void Square(std::vector<int16_t>& s, int half, int n) {
    // A full wave is two halves, so at 8000 Hz a half of 20 gives 8000 / 40 = 200 Hz.
    for (int h = 0; h < n; ++h) s.insert(s.end(), half, h % 2 ? -100 : 100);
}

TEST(Wav, SilencesSplitSegmentsAndPitchChangesSplitRuns) {
    std::vector<int16_t> s(10, 0);
    Square(s, 20, 8);  // 200 Hz
    Square(s, 10, 8);  // 400 Hz straight after: one segment, two runs
    s.insert(s.end(), 30, 0);
    Square(s, 40, 4);  // 100 Hz after a silence
    TempDir dir("zen-wav");
    ASSERT_TRUE(WriteText(dir / "a.wav", WavBytes(s)));
    Wav wav;
    ASSERT_TRUE(ReadWav(dir / "a.wav", wav));
    EXPECT_EQ(wav.rate_hz, 8000u);
    EXPECT_EQ(wav.samples, s);

    const std::vector<Segment> seg = Segments(wav);
    ASSERT_EQ(seg.size(), 2u);
    EXPECT_EQ(seg[0].first, 10u);
    // 8 * 20 + 8 * 10 samples; after the silence the next segment starts at 10 + 240 + 30 = 280.
    EXPECT_EQ(seg[0].length, 240u);
    EXPECT_EQ(seg[1].first, 280u);
    EXPECT_EQ(seg[1].length, 160u);
    EXPECT_NEAR(seg[1].hz, 100, 100 * 0.3);

    const std::vector<Segment> runs = ToneRuns(wav);
    ASSERT_EQ(runs.size(), 3u);
    const double want_hz[] = {200, 400, 100};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(runs[i].hz, want_hz[i]) << i;
    // The 10 silent samples and the 160 of the first tone come before.
    EXPECT_EQ(runs[1].first, 170u);
}

TEST(Wav, OtherFilesAreRefused) {
    TempDir dir("zen-wav");
    const std::string good = WavBytes({1, 2, 3});
    std::string stereo = good;
    // Byte 22 is the low byte of the channel count.
    stereo[22] = 2;
    // The cut at 30 falls inside the format chunk, whose contents take bytes 20 to 35.
    const std::string cases[] = {"", "RIFF", good.substr(0, 30), stereo, "RIFX" + good.substr(4)};
    for (const std::string& bytes : cases) {
        ASSERT_TRUE(WriteText(dir / "x.wav", bytes));
        Wav wav;
        EXPECT_FALSE(ReadWav(dir / "x.wav", wav)) << bytes.size();
    }
    Wav wav;
    EXPECT_FALSE(ReadWav(dir / "missing.wav", wav));
}

}  // namespace
}  // namespace test_support
