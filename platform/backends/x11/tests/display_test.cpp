/*
 * Tests the path from a display setting to bytes in adapter memory without an X server: Picture
 * makes the images that a screen grab would supply. The cases go from parsing the setting, through
 * palettes and scaling, to reading back what ImageToAdapter stored. The adapter model keeps its
 * memory between calls, so the last test resets it before each picture whose bytes it reads.
 */
#include <gtest/gtest.h>

#include "platform/backends/x11/screen_grab.h"
#include "platform/backends/x11/x11.h"
#include "platform/vga/vga.h"

namespace {

// Mode 0 in the table stands for displays that parse correctly although the adapter model has no
// layout for them.
TEST(Display, TheVariableChoosesTheDriversCapabilitiesAndMemory) {
    const struct {
        const char* value;
        int bits, planes, mode_id;
    } cases[] = {
        {"640x480x16", 1, 4, 14}, {"640x450x8", 1, 3, 14},   {"640x350x16", 1, 4, 13},
        {"640x350x2", 1, 1, 9},   {"640x200x8", 1, 3, 11},   {"640x200x2", 1, 1, 4},
        {"720x348x2", 1, 1, 8},   {"640x400x2", 1, 1, 7},    {"640x480x2", 1, 1, 5},
        {"800x600x16", 1, 4, 0},  {"1024x768x256", 8, 1, 0},
    };
    for (const auto& c : cases) {
        x11::DisplayAdapter a;
        std::string error;
        ASSERT_TRUE(x11::ParseDisplay(c.value, a, error)) << c.value << ": " << error;
        EXPECT_EQ(a.bits_per_pixel, c.bits) << c.value;
        EXPECT_EQ(a.planes, c.planes) << c.value;
        EXPECT_EQ(a.mode_id, c.mode_id) << c.value;
    }
    // Each value breaks in its own way: empty, no colour count, trailing text, no digits, zero
    // width, a single colour. The message has to show the expected form.
    for (const char* bad : {"", "640x480", "640x480x16x", "axbxc", "0x480x16", "640x480x1"}) {
        x11::DisplayAdapter a;
        std::string error;
        EXPECT_FALSE(x11::ParseDisplay(bad, a, error)) << bad;
        EXPECT_NE(error.find("WIDTHxHEIGHTxCOLOURS"), std::string::npos);
    }
}

x11::RgbImage Picture(int w, int h, std::initializer_list<uint32_t> colours) {
    x11::RgbImage img;
    img.width = w;
    img.height = h;
    std::vector<uint32_t> c(colours);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = c[static_cast<std::size_t>(x + y) % c.size()];
            img.rgb.push_back(static_cast<uint8_t>(v >> 16));
            img.rgb.push_back(static_cast<uint8_t>(v >> 8));
            img.rgb.push_back(static_cast<uint8_t>(v));
        }
    return img;
}

TEST(Display, ScalingTakesTheNearestPixelAndTheNearestDriverColour) {
    const auto vga = x11::DriverColours(3, 16, 14);
    ASSERT_EQ(vga.size(), 16u);
    // Colours a little off the driver's: 7 is 404040 in the VGA table, 8 is 808080.
    const auto img = Picture(4, 2, {0x424242, 0x7E807F, 0xC10101, 0xFFFFFF});
    std::vector<uint8_t> px;
    x11::ToAdapterPixels(img, 4, 2, vga, px);
    // White becomes 15 because C0C0C0 is the brightest entry of this table. The second line is the
    // first moved on by one.
    EXPECT_EQ(px, (std::vector<uint8_t>{7, 8, 9, 15, 8, 9, 15, 7}));
    // Halving keeps every other pixel of every other line.
    x11::ToAdapterPixels(img, 2, 1, vga, px);
    EXPECT_EQ(px, (std::vector<uint8_t>{7, 9}));
}

TEST(Display, DriverColoursFollowWindowsAndTheAdapter) {
    EXPECT_EQ(x11::DriverColours(3, 16, 13)[7].r, 0x80);  // EGA's 7 is 808080
    EXPECT_EQ(x11::DriverColours(3, 16, 14)[7].r, 0x40);  // VGA's is 404040
    EXPECT_EQ(x11::DriverColours(2, 16, 14)[1].r, 0x80);
    EXPECT_EQ(x11::DriverColours(2, 8, 14)[1].r, 0xC0);
    EXPECT_EQ(x11::DriverColours(3, 2, 5).size(), 2u);
    // Two colours are asked for, yet the monochrome mode's four greys take precedence.
    EXPECT_EQ(x11::DriverColours(3, 2, 9).size(), 4u);
}

TEST(Display, PicturesLandInAdapterMemoryAsTheDriverDrawsThem) {
    // CGA 640x200 two colours: pairs of screen pixels are one 2-bit value.
    vga::Reset();
    std::string error;
    const auto stripes = Picture(640, 200, {0xFFFFFF, 0x000000, 0x000000, 0x000000});
    ASSERT_TRUE(x11::ImageToAdapter(stripes, 3, 2, 4, 200, error)) << error;
    // Line 0: white black black black ... = values 2, 0 = bits 10 00 10 00 .
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 0), 0x88);
    // A 640x450 driver leaves the lines from 450 on black.
    vga::Reset();
    const auto white = Picture(640, 450, {0xFFFFFF});
    ASSERT_TRUE(x11::ImageToAdapter(white, 3, 16, 14, 450, error)) << error;
    // The memory is planar and a read returns one plane. White matches index 15, which has bit 3
    // set, so plane 3 shows drawn pixels as ones.
    vga::WritePort(vga::kGraphicsIndex, vga::kReadMapSelectRegister);
    vga::WritePort(vga::kGraphicsData, 3);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentA000, 449 * 80), 0xFF);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentA000, 450 * 80), 0x00);
    EXPECT_FALSE(x11::ImageToAdapter(white, 3, 16, 3, 450, error));
}

}  // namespace
