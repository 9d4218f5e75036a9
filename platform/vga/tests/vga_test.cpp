#include "platform/vga/vga.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class VgaTest : public ::testing::Test {
   protected:
    // Besides memory and registers this zeroes the read counter, which one test compares with an
    // exact number.
    void SetUp() override { vga::Reset(); }
};

// The index goes first because the data port writes whichever register was selected last.
void SelectReadMap(uint8_t map) {
    vga::WritePort(vga::kGraphicsIndex, vga::kReadMapSelectRegister);
    vga::WritePort(vga::kGraphicsData, map);
}

void SetMapMask(uint8_t mask) {
    vga::WritePort(vga::kSequencerIndex, vga::kMapMaskRegister);
    vga::WritePort(vga::kSequencerData, mask);
}

TEST_F(VgaTest, PlanesAreWrittenThroughMapMaskAndReadThroughReadMap) {
    SetMapMask(0x05);  // planes 0 and 2
    vga::WriteMemory(vga::kSegmentA000, 0x1234, 0xA5);
    SetMapMask(0x02);
    vga::WriteMemory(vga::kSegmentA000, 0x1234, 0x3C);
    // The second mask, 0x02, opens plane 1 alone, so planes 0 and 2 keep 0xA5. Plane 3 was in
    // neither mask and still holds the zero from Reset.
    const uint8_t expected[4] = {0xA5, 0x3C, 0xA5, 0x00};
    for (uint8_t map = 0; map < 4; ++map) {
        SelectReadMap(map);
        EXPECT_EQ(vga::ReadMemory(vga::kSegmentA000, 0x1234), expected[map]) << "map " << int(map);
    }
    // The last pass of the loop left the index on the read map select with value 3, so the data
    // port reads that back.
    EXPECT_EQ(vga::ReadPort(vga::kGraphicsData), 3);
}

TEST_F(VgaTest, ColourSegmentIsTheUpperHalfOfTheMonoWindow) {
    vga::WriteMemory(vga::kSegmentB800, 0x0010, 0x77);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB000, 0x8010), 0x77);
    vga::WriteMemory(vga::kSegmentB000, 0x0010, 0x11);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 0x0010), 0x77);
    // The window ends at BFFFF: B800:7FFF is its last byte, past it nothing answers.
    vga::WriteMemory(vga::kSegmentB800, 0x7FFF, 0x66);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB000, 0xFFFF), 0x66);
    vga::WriteMemory(vga::kSegmentB800, 0x8000, 0x55);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 0x8000), 0xFF);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB000, 0x0000), 0x00);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 0x9000), 0xFF);
    EXPECT_EQ(vga::ReadMemory(0xC000, 0), 0xFF);
    EXPECT_EQ(vga::State().memory_reads, 7u);
}

TEST_F(VgaTest, SetModeClearsMemoryUnlessAskedToKeepIt) {
    SetMapMask(0x0F);
    vga::WriteMemory(vga::kSegmentA000, 7, 0x42);
    vga::WriteMemory(vga::kSegmentB800, 7, 0x43);
    // The read map and the page are moved off their defaults first, otherwise the checks after
    // SetMode would pass without a reset.
    SelectReadMap(2);
    vga::SelectPage(1);

    vga::SetMode(0x0F | vga::kKeepMemory);
    // Bit 7 is only a request to the call; the mode reported back comes without it.
    EXPECT_EQ(vga::GetState().mode, 0x0F);
    EXPECT_EQ(vga::GetState().display_page, 0);
    EXPECT_EQ(vga::State().graphics[vga::kReadMapSelectRegister], 0);
    EXPECT_EQ(vga::State().sequencer[vga::kMapMaskRegister], 0x0F);
    // The byte went to all four planes, so it is visible through read map 0, which SetMode has
    // just restored.
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentA000, 7), 0x42);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 7), 0x43);

    vga::SetMode(0x0F);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentA000, 7), 0x00);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 7), 0x00);
}

TEST_F(VgaTest, ResetIsThePowerOnState) {
    vga::SetMode(0x12);
    vga::SelectPage(3);
    vga::Reset();
    const vga::VideoState s = vga::GetState();
    EXPECT_EQ(s.mode, 3);  // colour text
    EXPECT_EQ(s.columns, 80);
    EXPECT_EQ(s.display_page, 0);
}

TEST_F(VgaTest, GetStateReportsSelectedPage) {
    vga::SetMode(0x12);
    vga::SelectPage(3);
    const vga::VideoState s = vga::GetState();
    EXPECT_EQ(s.mode, 0x12);
    EXPECT_EQ(s.columns, 80);
    EXPECT_EQ(s.display_page, 3);
}

TEST_F(VgaTest, GetStateReportsTheColumnsOfEveryMode) {
    struct Case {
        uint8_t mode, columns;
    };
    const Case cases[] = {{0x00, 40}, {0x01, 40}, {0x02, 80}, {0x03, 80}, {0x04, 40},
                          {0x05, 40}, {0x06, 80}, {0x07, 80}, {0x0D, 40}, {0x0E, 80},
                          {0x12, 80}, {0x13, 40}, {0x14, 80}};
    for (const Case& c : cases) {
        vga::SetMode(c.mode);
        EXPECT_EQ(vga::GetState().columns, c.columns) << "mode " << int(c.mode);
    }
}

TEST_F(VgaTest, EveryScreenLayoutHasItsSizeAndColours) {
    struct Case {
        int id, width, height, colours;
        uint8_t bios_mode;
    };
    const Case cases[] = {{4, 320, 200, 4, 0x06},   {5, 640, 480, 2, 0x11},
                          {7, 640, 400, 2, 0x40},   {8, 720, 348, 2, 0x07},
                          {9, 640, 350, 4, 0x0F},   {11, 640, 200, 16, 0x0E},
                          {13, 640, 350, 16, 0x10}, {14, 640, 480, 16, 0x12}};
    for (const Case& c : cases) {
        vga::ScreenLayout l;
        ASSERT_TRUE(vga::LayoutFor(c.id, l)) << c.id;
        EXPECT_EQ(l.mode_id, c.id);
        EXPECT_EQ(l.width, c.width) << c.id;
        EXPECT_EQ(l.height, c.height) << c.id;
        EXPECT_EQ(l.colours, c.colours) << c.id;
        EXPECT_EQ(l.bios_mode, c.bios_mode) << c.id;
    }
    vga::ScreenLayout l;
    for (int id : {0, 3, 6, 10, 12, 15}) EXPECT_FALSE(vga::LayoutFor(id, l)) << id;
}

// A picture whose pixel values all differ from their neighbours.
std::vector<uint8_t> Pattern(const vga::ScreenLayout& l) {
    // Widening before the multiplication keeps the product in size_t. The remainder by the colour
    // count below keeps each value in the range Fill accepts.
    std::vector<uint8_t> px(static_cast<std::size_t>(l.width) * l.height);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            px[static_cast<std::size_t>(y) * l.width + x] =
                static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % l.colours);
    return px;
}

// Reads pixel (x, y) back the way the hardware lays it out, independently of Fill.
uint8_t PixelFromMemory(const vga::ScreenLayout& l, int x, int y) {
    if (l.layout == vga::Layout::kPacked) {
        const int per_byte = 8 / l.bits;
        const int off = (y % l.banks) * 0x2000 + (y / l.banks) * l.bytes_per_line + x / per_byte;
        const uint8_t b = vga::ReadMemory(l.segment, static_cast<uint16_t>(off));
        // The leftmost pixel sits in the top bits: for 2-bit pixels, x = 1 gives a shift of 8 - 2
        // * 2 = 4.
        const int shift = 8 - l.bits * (x % per_byte + 1);
        return static_cast<uint8_t>((b >> shift) & ((1 << l.bits) - 1));
    }
    // Mode id 9 writes each picture bit to a pair of planes, so one plane of each pair is enough
    // to read: 0 for bit 0 and 2 for bit 1.
    const uint8_t maps_9[2] = {0, 2};
    uint8_t v = 0;
    for (int bit = 0; bit < l.bits; ++bit) {
        SelectReadMap(l.mode_id == 9 ? maps_9[bit] : static_cast<uint8_t>(bit));
        const uint8_t b =
            vga::ReadMemory(l.segment, static_cast<uint16_t>(y * l.bytes_per_line + x / 8));
        // Pixel 0 of a byte is bit 7; the extracted bit moves to its place in the pixel value.
        v = static_cast<uint8_t>(v | (((b >> (7 - x % 8)) & 1) << bit));
    }
    return v;
}

TEST_F(VgaTest, FillPlacesEveryPixelAsTheAdapterHoldsIt) {
    for (int id : {4, 5, 7, 8, 9, 11, 13, 14}) {
        SCOPED_TRACE("mode id " + std::to_string(id));
        vga::ScreenLayout l;
        ASSERT_TRUE(vga::LayoutFor(id, l));
        const auto px = Pattern(l);
        std::string error;
        ASSERT_TRUE(vga::Fill(id, px.data(), l.width, l.height, error)) << error;
        EXPECT_EQ(vga::GetState().mode, l.bios_mode);
        // A driver leaves every plane writable.
        EXPECT_EQ(vga::State().sequencer[vga::kMapMaskRegister], 0x0F);
        // Corners, bank boundaries and a few inner points.
        const int pts[][2] = {{0, 0},
                              {l.width - 1, 0},
                              {0, 1},
                              {3, 2},
                              {l.width - 1, 3},
                              {1, 4},
                              {5, l.height - 1},
                              {l.width - 1, l.height - 1},
                              {l.width / 2 + 1, l.height / 2 + 1}};
        for (const auto& p : pts) {
            EXPECT_EQ(PixelFromMemory(l, p[0], p[1]),
                      px[static_cast<std::size_t>(p[1]) * l.width + p[0]])
                << "at " << p[0] << "," << p[1];
        }
    }
}

TEST_F(VgaTest, FillInterleavesBanks) {
    // Hercules: four banks; line 1 at 0x2000, line 4 at 90.
    vga::ScreenLayout l;
    ASSERT_TRUE(vga::LayoutFor(8, l));
    std::vector<uint8_t> px(static_cast<std::size_t>(l.width) * l.height, 0);
    px[1 * l.width + 0] = 1;  // line 1, first pixel
    px[4 * l.width + 7] = 1;  // line 4, eighth pixel
    std::string error;
    ASSERT_TRUE(vga::Fill(8, px.data(), l.width, l.height, error)) << error;
    // The first pixel of a byte is its top bit, 0x80; the eighth, checked next, is the lowest,
    // 0x01.
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB000, 0x2000), 0x80);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB000, 90), 0x01);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB000, 0), 0x00);

    // CGA: two banks at B800; 2-bit pixels, first pixel in the top bits.
    ASSERT_TRUE(vga::LayoutFor(4, l));
    px.assign(static_cast<std::size_t>(l.width) * l.height, 0);
    px[0] = 3;
    px[1 * l.width + 1] = 2;
    ASSERT_TRUE(vga::Fill(4, px.data(), l.width, l.height, error)) << error;
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 0), 0xC0);
    EXPECT_EQ(vga::ReadMemory(vga::kSegmentB800, 0x2000), 0x20);
}

TEST_F(VgaTest, FillRefusesBadPictures) {
    std::string error;
    std::vector<uint8_t> px(640 * 480, 0);
    EXPECT_FALSE(vga::Fill(6, px.data(), 720, 350, error));
    EXPECT_NE(error.find("6"), std::string::npos);
    // One line short is refused before pixels are looked at, and the message names the size the
    // mode needs.
    EXPECT_FALSE(vga::Fill(14, px.data(), 640, 479, error));
    EXPECT_NE(error.find("640x480"), std::string::npos);
    // Index 640 * 2 + 5 is column 5 of row 2, the position the message has to report.
    px[640 * 2 + 5] = 2;  // mode 5 has two colours
    EXPECT_FALSE(vga::Fill(5, px.data(), 640, 480, error));
    EXPECT_NE(error.find("(5,2)"), std::string::npos) << error;
}

}  // namespace
