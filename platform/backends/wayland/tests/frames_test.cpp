#include <gtest/gtest.h>

#include "platform/backends/wayland/screen_copy.h"

namespace {

using wayland::Frame;
using wayland::Image;

// Two pixels a row, two rows, every byte different, and four bytes of
// padding after each row.
const uint8_t kPixels[] = {1,  2,  3,  4,  5,  6,  7,  8,  99, 99, 99, 99,
                           11, 12, 13, 14, 15, 16, 17, 18, 99, 99, 99, 99};

TEST(WaylandFrames, EachFormatGivesItsRgbRowByRow) {
    const struct {
        uint32_t format;
        bool y_invert;
        std::vector<uint8_t> rgb;
    } cases[] = {
        {0, false, {3, 2, 1, 7, 6, 5, 13, 12, 11, 17, 16, 15}},           // ARGB8888: B G R A
        {1, false, {3, 2, 1, 7, 6, 5, 13, 12, 11, 17, 16, 15}},           // XRGB8888
        {0x34324241, false, {1, 2, 3, 5, 6, 7, 11, 12, 13, 15, 16, 17}},  // ABGR8888: R G B A
        {0x34324258, false, {1, 2, 3, 5, 6, 7, 11, 12, 13, 15, 16, 17}},  // XBGR8888
        {1, true, {13, 12, 11, 17, 16, 15, 3, 2, 1, 7, 6, 5}},            // rows bottom up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Frame frame{c.format, 2, 2, 12, c.y_invert, 0, 0, kPixels};
        Image image;
        std::string error;
        ASSERT_TRUE(wayland::FrameToRgb(frame, image, error)) << error;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.rgb, c.rgb);
    }
}

TEST(WaylandFrames, FramesItCannotReadAreRefusedWithTheReason) {
    Image image;
    std::string error;
    Frame rgb565{0x36314752, 2, 2, 12, false, 0, 0, kPixels};
    EXPECT_FALSE(wayland::FrameToRgb(rgb565, image, error));
    EXPECT_NE(error.find("pixel format 909199186"), std::string::npos) << error;
    Frame short_rows{1, 2, 2, 7, false, 0, 0, kPixels};
    EXPECT_FALSE(wayland::FrameToRgb(short_rows, image, error));
    EXPECT_NE(error.find("rows of 7 bytes"), std::string::npos) << error;
}

TEST(WaylandFrames, OutputsStandWhereTheDesktopPutsThem) {
    // A 1x1 output at (-1, 0) and a 2x1 one at (1, 1): a 4x2 desktop, black
    // where neither is.
    std::vector<Frame> frames(2);
    frames[0].x = -1, frames[0].y = 0;
    frames[1].x = 1, frames[1].y = 1;
    std::vector<Image> images = {{1, 1, {10, 20, 30}}, {2, 1, {40, 50, 60, 70, 80, 90}}};
    const Image desktop = wayland::Compose(frames, images);
    ASSERT_EQ(desktop.width, 4);
    ASSERT_EQ(desktop.height, 2);
    const std::vector<uint8_t> want = {10, 20, 30, 0, 0, 0, 0,  0,  0,  0,  0,  0,
                                       0,  0,  0,  0, 0, 0, 40, 50, 60, 70, 80, 90};
    EXPECT_EQ(desktop.rgb, want);
}

}  // namespace
