// What the server's picture becomes before it reaches the adapter: its
// pixel formats read as RGB, and the pointer blended in up to the screen's
// edges. The images are made here, as the server would hand them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/x11/screen_grab.h"

namespace {

struct Format {
    const char* what;
    int depth, bits_per_pixel, byte_order;
    unsigned long red, green, blue;
};

// Writes pixel values into a fresh image of that format, lines padded by
// eight bytes, and reads it back.
x11::RgbImage Read(const Format& f, int width, const std::vector<unsigned long>& pixels) {
    const int height = static_cast<int>(pixels.size()) / width;
    XImage img{};
    img.width = width;
    img.height = height;
    img.format = ZPixmap;
    img.byte_order = f.byte_order;
    img.bitmap_unit = 32;
    img.bitmap_bit_order = MSBFirst;
    img.bitmap_pad = 32;
    img.depth = f.depth;
    img.bits_per_pixel = f.bits_per_pixel;
    img.bytes_per_line = width * f.bits_per_pixel / 8 + 8;
    img.red_mask = f.red;
    img.green_mask = f.green;
    img.blue_mask = f.blue;
    std::vector<char> data(static_cast<std::size_t>(img.bytes_per_line) * height, 0x55);
    img.data = data.data();
    EXPECT_NE(XInitImage(&img), 0);
    for (int i = 0; i < static_cast<int>(pixels.size()); ++i)
        img.f.put_pixel(&img, i % width, i / width, pixels[static_cast<std::size_t>(i)]);
    x11::RgbImage out;
    x11::ImageToRgb(&img, out);
    EXPECT_EQ(out.width, width);
    EXPECT_EQ(out.height, height);
    return out;
}

TEST(ScreenGrab, EveryPixelFormatReadsAsTheSameColours) {
    // Red, green, blue, white, a dark grey and black, two lines of three.
    const std::vector<uint8_t> want = {0xFF, 0,    0,    0,    0xFF, 0,    0, 0, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0x40, 0x40, 0x40, 0, 0, 0};
    const struct {
        Format format;
        std::vector<unsigned long> pixels;
    } cases[] = {
        {{"32 bits, BGRX in memory", 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
         {0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, 0x404040, 0}},
        {{"32 bits, the other byte order", 24, 32, MSBFirst, 0xFF0000, 0xFF00, 0xFF},
         {0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, 0x404040, 0}},
        {{"32 bits, blue high", 24, 32, LSBFirst, 0xFF, 0xFF00, 0xFF0000},
         {0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0x404040, 0}},
        {{"24 bits packed", 24, 24, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
         {0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, 0x404040, 0}},
        {{"30 bits deep", 30, 32, LSBFirst, 0x3FF00000, 0xFFC00, 0x3FF},
         {0x3FF00000, 0xFFC00, 0x3FF, 0x3FFFFFFF, 0x10040100 | 0x3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.what);
        EXPECT_EQ(Read(c.format, 3, c.pixels).rgb, want);
    }
}

TEST(ScreenGrab, FewerBitsAChannelStretchToTheFullRange) {
    // 5-6-5: full channels are 255, the middle ones a little over half.
    const Format f{"16 bits", 16, 16, LSBFirst, 0xF800, 0x07E0, 0x001F};
    EXPECT_EQ(Read(f, 2, {0xFFFF, 0x8410}).rgb,
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 131, 129, 131}));
    EXPECT_EQ(Read(f, 3, {0xF800, 0x07E0, 0x001F}).rgb,
              (std::vector<uint8_t>{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
    // A visual without a channel gives it as 0.
    const Format grey{"no blue", 16, 16, LSBFirst, 0xF800, 0x07E0, 0};
    EXPECT_EQ(Read(grey, 1, {0xFFFF}).rgb, (std::vector<uint8_t>{0xFF, 0xFF, 0}));
}

// A screen of 4x3 grey pixels under a 3x3 opaque pointer whose hot spot
// is its middle; each pointer pixel's red says which it is (1 to 9).
std::vector<std::string> PointerAt(int x, int y) {
    x11::RgbImage image;
    image.width = 4;
    image.height = 3;
    image.rgb.assign(4 * 3 * 3, 0x80);
    x11::PointerImage pointer;
    pointer.x = x;
    pointer.y = y;
    pointer.xhot = 1;
    pointer.yhot = 1;
    pointer.width = 3;
    pointer.height = 3;
    for (uint32_t i = 1; i <= 9; ++i) pointer.argb.push_back(0xFF000000u | (i << 16));
    x11::BlendPointer(pointer, image);
    std::vector<std::string> rows;
    for (int r = 0; r < 3; ++r) {
        std::string row;
        for (int c = 0; c < 4; ++c) {
            const uint8_t* p = &image.rgb[static_cast<std::size_t>(r * 4 + c) * 3];
            if (p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80)
                row += '.';
            else if (p[0] >= 1 && p[0] <= 9 && p[1] == 0 && p[2] == 0)
                row += static_cast<char>('0' + p[0]);
            else
                row += '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ScreenGrab, ThePointerIsDrawnUpToTheScreensEdges) {
    using Rows = std::vector<std::string>;
    EXPECT_EQ(PointerAt(1, 1), (Rows{"123.", "456.", "789."}));
    EXPECT_EQ(PointerAt(0, 0), (Rows{"56..", "89..", "...."}));
    EXPECT_EQ(PointerAt(3, 2), (Rows{"....", "..12", "..45"}));
    EXPECT_EQ(PointerAt(-1, 1), (Rows{"3...", "6...", "9..."}));
    EXPECT_EQ(PointerAt(4, 3), (Rows{"....", "....", "...1"}));
    EXPECT_EQ(PointerAt(1, -1), (Rows{"789.", "....", "...."}));
    EXPECT_EQ(PointerAt(-2, 1), (Rows{"....", "....", "...."}));
    EXPECT_EQ(PointerAt(5, 1), (Rows{"....", "....", "...."}));
    EXPECT_EQ(PointerAt(1, 4), (Rows{"....", "....", "...."}));
}

TEST(ScreenGrab, ThePointersEdgesBlendWithTheScreen) {
    x11::RgbImage image;
    image.width = 3;
    image.height = 1;
    image.rgb = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF};
    x11::PointerImage pointer;
    pointer.width = 3;
    pointer.height = 1;
    // Transparent; half covering with a dark red (premultiplied); bright
    // over white, which stays white.
    pointer.argb = {0x00000000u, 0x80400000u, 0x80FFFFFFu};
    x11::BlendPointer(pointer, image);
    EXPECT_EQ(image.rgb,
              (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x40 + 0x3F, 0x3F, 0x3F, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
