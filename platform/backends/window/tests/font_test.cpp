#include "platform/backends/window/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// A PSF1 font of 256 glyphs of `height` rows, glyph g filled with byte g.
std::vector<uint8_t> Psf1(int height, int glyphs = 256) {
    std::vector<uint8_t> b = {0x36, 0x04, static_cast<uint8_t>(glyphs == 512 ? 1 : 0),
                              static_cast<uint8_t>(height)};
    for (int g = 0; g < glyphs; ++g)
        for (int y = 0; y < height; ++y) b.push_back(static_cast<uint8_t>(g + y));
    return b;
}

void Le32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PSF2 font, glyphs `width` wide: two bytes a row when wider than 8.
std::vector<uint8_t> Psf2(uint32_t width, uint32_t height, uint32_t glyphs, uint32_t header = 32) {
    std::vector<uint8_t> b = {0x72, 0xB5, 0x4A, 0x86};
    const uint32_t row = (width + 7) / 8;
    Le32(b, 0);
    Le32(b, header);
    Le32(b, 0);
    Le32(b, glyphs);
    Le32(b, row * height);
    Le32(b, height);
    Le32(b, width);
    b.resize(header, 0xEE);
    for (uint32_t i = 0; i < glyphs * row * height; ++i) b.push_back(static_cast<uint8_t>(i * 7));
    return b;
}

TEST(Font, ReadsBothPsfVersions) {
    window::Font f;
    std::string error;
    ASSERT_TRUE(window::ParsePsf(Psf1(14), f, error)) << error;
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 14);
    EXPECT_EQ(f.glyphs, 256);
    EXPECT_EQ(*f.Row(0x41, 3), 0x44);

    ASSERT_TRUE(window::ParsePsf(Psf1(16, 512), f, error)) << error;
    EXPECT_EQ(f.glyphs, 512);

    // The largest glyphs taken: 64 by 64.
    ASSERT_TRUE(window::ParsePsf(Psf1(64), f, error)) << error;
    EXPECT_EQ(f.height, 64);
    ASSERT_TRUE(window::ParsePsf(Psf2(64, 64, 256), f, error)) << error;
    EXPECT_EQ(f.width, 64);

    // A longer header than the usual 32 bytes is skipped as it says.
    ASSERT_TRUE(window::ParsePsf(Psf2(10, 20, 256, 40), f, error)) << error;
    EXPECT_EQ(f.width, 10);
    EXPECT_EQ(f.height, 20);
    EXPECT_EQ(f.row_bytes, 2);
    const std::size_t at = (0x02 * 20 + 1) * 2 + 1;  // glyph 2, row 1, second byte
    EXPECT_EQ(*(f.Row(0x02, 1) + 1), static_cast<uint8_t>(at * 7));
}

TEST(Font, RefusesWhatIsNotAWholeFont) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = Psf1(16);
    cut.pop_back();
    std::vector<uint8_t> few = Psf2(8, 16, 128);
    std::vector<uint8_t> wrong_size = Psf2(8, 16, 256);
    wrong_size[20] = 15;  // glyph bytes that do not match 8x16
    std::vector<uint8_t> header_past = Psf2(8, 16, 256);
    header_past[9] = 0xFF;  // a header of 65312 bytes
    const Case cases[] = {
        {"empty", {}},
        {"not a font", {'h', 'e', 'l', 'l', 'o'}},
        {"cut short", cut},
        {"fewer than 256 glyphs", few},
        {"glyph size disagrees", wrong_size},
        {"zero height", Psf1(0)},
        {"glyphs taller than 64 rows", Psf1(65)},
        {"glyphs wider than 64 pixels", Psf2(65, 16, 256)},
        {"glyphs of 65 rows", Psf2(8, 65, 256)},
        {"header past the end", header_past},
    };
    for (const Case& c : cases) {
        window::Font f;
        std::string error;
        EXPECT_FALSE(window::ParsePsf(c.bytes, f, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(Font, TheVgaFontOfConsoleData) {
    if (access(window::kVgaFontPath, R_OK) != 0) GTEST_SKIP() << "needs console-data";
    window::Font f;
    std::string error;
    ASSERT_TRUE(window::LoadPsf(window::kVgaFontPath, f, error)) << error;
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 16);
    // The full block of code page 437 is all ink, the blank none; the
    // double corner at 0xC9 opens down and to the right.
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(*f.Row(0xDB, y), 0xFF) << y;
        EXPECT_EQ(*f.Row(0x20, y), 0x00) << y;
    }
    EXPECT_EQ(*f.Row(0xC9, 15), 0x36);
    EXPECT_EQ(*f.Row(0xC9, 0), 0x00);
}

// A gzip file whose compressed data is damaged: refused, naming the file.
TEST(Font, ADamagedFileSaysWhich) {
    if (!test_support::Have("gzip")) GTEST_SKIP() << "needs gzip";
    test_support::TempDir dir("zen-font");
    const std::string psf = dir / "font.psf";
    const std::vector<uint8_t> font = Psf1(16);
    ASSERT_TRUE(test_support::WriteText(psf, std::string(font.begin(), font.end())));
    ASSERT_EQ(test_support::Shell("gzip " + test_support::Quote(psf) + " 2>&1"), "");
    std::string gz = test_support::ReadText(psf + ".gz");
    ASSERT_GT(gz.size(), 40u);
    for (std::size_t i = 20; i < 30; ++i) gz[i] = static_cast<char>(~gz[i]);
    ASSERT_TRUE(test_support::WriteText(psf + ".gz", gz));
    window::Font f;
    std::string error;
    EXPECT_FALSE(window::LoadPsf(psf + ".gz", f, error));
    EXPECT_EQ(error.rfind(psf + ".gz: ", 0), 0u) << error;
}

TEST(Font, AMissingFileSaysWhich) {
    window::Font f;
    std::string error;
    EXPECT_FALSE(window::LoadPsf("/nonexistent/font.psf.gz", f, error));
    EXPECT_NE(error.find("/nonexistent/font.psf.gz"), std::string::npos) << error;
}

}  // namespace
