#include "capture/library/screen_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "capture/library/screen_modes.h"
#include "platform/vga/vga.h"

namespace {

class ScreenReaderTest : public ::testing::Test {
   protected:
    void SetUp() override {
        vga::Reset();
        capture::ResetReading();
    }
};

// A failed description is reported but does not stop the test, so callers pass only modes known to
// the table.
capture::ScreenDescription Describe(int id) {
    capture::ScreenDescription d;
    EXPECT_TRUE(capture::DescribeScreen(id, d));
    return d;
}

TEST_F(ScreenReaderTest, DescriptionsFollowTheModeTable) {
    struct Case {
        int id, width, height, colours, bits, bpl;
        bool planar;
        uint16_t segment;
    } cases[] = {
        {4, 320, 200, 4, 2, 80, false, 0xB800},  {5, 640, 480, 2, 1, 80, false, 0xA000},
        {6, 720, 350, 2, 1, 90, false, 0xB800},  {7, 640, 400, 2, 1, 80, false, 0xB800},
        {8, 720, 348, 2, 1, 90, false, 0xB000},  {9, 640, 350, 4, 2, 80, true, 0xA000},
        {10, 320, 200, 16, 4, 40, true, 0xA000}, {11, 640, 200, 16, 4, 80, true, 0xA000},
        {12, 640, 350, 4, 2, 80, true, 0xA000},  {13, 640, 350, 16, 4, 80, true, 0xA000},
        {14, 640, 480, 16, 4, 80, true, 0xA000}, {15, 320, 200, 256, 8, 320, false, 0xA000},
        {16, 640, 400, 8, 3, 80, true, 0xA000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.id));
        const auto d = Describe(c.id);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.colours, c.colours);
        EXPECT_EQ(d.bits, c.bits);
        EXPECT_EQ(d.bytes_per_line, c.bpl);
        EXPECT_EQ(d.planar, c.planar);
        EXPECT_EQ(d.segment, c.segment);
        // For a planar screen this is one plane, not the whole picture: mode 14 has 480 * 80 =
        // 38400 bytes in each of four planes. For a packed screen it is everything.
        EXPECT_EQ(d.plane_size, c.height * c.bpl);
    }
    // The table runs from 4 to 16; the numbers just outside it must be refused.
    capture::ScreenDescription d;
    EXPECT_FALSE(capture::DescribeScreen(3, d));
    EXPECT_FALSE(capture::DescribeScreen(17, d));
}

// BeginReading puts the reader back at the first byte. count may be less than the full screen,
// which then reads just the top rows.
std::vector<uint8_t> ReadAll(const capture::ScreenDescription& d, std::size_t count) {
    capture::BeginReading(d);
    std::vector<uint8_t> out(count);
    for (auto& b : out) b = capture::ReadNextByte();
    return out;
}

TEST_F(ScreenReaderTest, PackedRowsFollowTheBankInterleave) {
    struct Case {
        int id;
        uint16_t segment;
        int banks;
    } cases[] = {{4, 0xB800, 2}, {5, 0xA000, 1}, {7, 0xB800, 4}, {8, 0xB000, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.id));
        vga::Reset();
        const auto d = Describe(c.id);
        // Every row gets its own first and last byte at its address.
        for (int y = 0; y < d.height; ++y) {
            const int start = (y % c.banks) * 0x2000 + (y / c.banks) * d.bytes_per_line;
            vga::WriteMemory(c.segment, static_cast<uint16_t>(start), static_cast<uint8_t>(y));
            vga::WriteMemory(c.segment, static_cast<uint16_t>(start + d.bytes_per_line - 1),
                             static_cast<uint8_t>(~y));
        }
        const auto bytes = ReadAll(d, static_cast<std::size_t>(d.height) * d.bytes_per_line);
        for (int y = 0; y < d.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * d.bytes_per_line;
            ASSERT_EQ(bytes[at], static_cast<uint8_t>(y)) << "row " << y;
            ASSERT_EQ(bytes[at + d.bytes_per_line - 1], static_cast<uint8_t>(~y)) << "row " << y;
        }
        // Past the last row nothing more is read.
        EXPECT_EQ(capture::ReadNextByte(), 0);
        EXPECT_EQ(vga::State().memory_reads, bytes.size());
        EXPECT_TRUE(vga::State().port_log.empty());
    }
}

// With four banks, row 1 is the first row of bank 1 and row 4 comes back to bank 0 as its second
// row, at offset 90. Five rows of 90 bytes are just enough to reach it.
TEST_F(ScreenReaderTest, HerculesRowsOneAndFour) {
    vga::WriteMemory(vga::kSegmentB000, 0x2000, 0xAB);
    vga::WriteMemory(vga::kSegmentB000, 90, 0xCD);
    const auto bytes = ReadAll(Describe(8), 5 * 90);
    EXPECT_EQ(bytes[1 * 90], 0xAB);
    EXPECT_EQ(bytes[4 * 90], 0xCD);
    EXPECT_EQ(bytes[0], 0x00);
}

TEST_F(ScreenReaderTest, PlanarScreensReadPlaneAfterPlaneWithOneSetUpEach) {
    struct Case {
        int id;
        // Parallel lists with one entry per plane read: the map mask written to the sequencer and
        // the plane number written to the read map select. Mode 9 reads only planes 0 and 2, with
        // masks that each cover two planes.
        std::vector<uint8_t> masks, maps;
    } cases[] = {
        {14, {1, 2, 4, 8}, {0, 1, 2, 3}},
        {13, {1, 2, 4, 8}, {0, 1, 2, 3}},
        {11, {1, 2, 4, 8}, {0, 1, 2, 3}},
        {9, {0x03, 0x0C}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.id));
        // Also clears the port log and the read count, which are compared exactly for each mode.
        vga::Reset();
        const auto d = Describe(c.id);
        // Plane p holds p+1 everywhere, and a marker at its last byte.
        for (int p = 0; p < 4; ++p) {
            // The value names the plane and its place: plane 2 reads 0x12 throughout and 0xE2 at
            // its last byte, so a plane that is skipped or cut short shows up.
            vga::State().planes[p].fill(static_cast<uint8_t>(0x10 + p));
            vga::State().planes[p][d.plane_size - 1] = static_cast<uint8_t>(0xE0 + p);
        }
        const std::size_t total = static_cast<std::size_t>(d.plane_size) * c.maps.size();
        const auto bytes = ReadAll(d, total);
        for (std::size_t i = 0; i < c.maps.size(); ++i) {
            const std::size_t base = i * d.plane_size;
            EXPECT_EQ(bytes[base], 0x10 + c.maps[i]) << "plane " << i;
            EXPECT_EQ(bytes[base + d.plane_size - 1], 0xE0 + c.maps[i]) << "plane " << i;
        }
        std::vector<vga::PortWrite> expected;
        for (std::size_t i = 0; i < c.maps.size(); ++i) {
            // Each register takes an index write and then a data write, so a plane costs four
            // writes. The exact log length shows that set-up is done once per plane and not once
            // per byte: mode 14 makes 16 writes for 153600 reads.
            expected.push_back({vga::kSequencerIndex, 2});
            expected.push_back({vga::kSequencerData, c.masks[i]});
            expected.push_back({vga::kGraphicsIndex, 4});
            expected.push_back({vga::kGraphicsData, c.maps[i]});
        }
        const auto& log = vga::State().port_log;
        ASSERT_EQ(log.size(), expected.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].port, expected[i].port) << i;
            EXPECT_EQ(log[i].value, expected[i].value) << i;
        }
        // Past the end nothing more is read and the registers stay as the
        // last plane left them.
        EXPECT_EQ(capture::ReadNextByte(), 0);
        EXPECT_EQ(vga::State().memory_reads, total);
        EXPECT_EQ(vga::State().graphics[vga::kReadMapSelectRegister], c.maps.back());
        EXPECT_EQ(vga::State().sequencer[vga::kMapMaskRegister], c.masks.back());
    }
}

TEST_F(ScreenReaderTest, PrepareSetsEgaMonochromeOnlyForModeNine) {
    for (int id : {4, 5, 7, 8, 11, 13, 14}) {
        vga::SetMode(0x12);
        // Written after SetMode, so a mode change there cannot affect it. The mark from the last
        // pass is the one still expected after the switch to mode 0x0F below.
        vga::State().planes[0][0] = 0x5A;
        capture::PrepareAdapterMode(id);
        EXPECT_EQ(vga::GetState().mode, 0x12) << id;
    }
    vga::SelectPage(1);
    capture::PrepareAdapterMode(9);
    EXPECT_EQ(vga::GetState().mode, 0x0F);
    EXPECT_EQ(vga::State().planes[0][0], 0x5A);  // the picture survives
    vga::SelectPage(2);
    EXPECT_EQ(capture::ActiveDisplayPage(), 2);
}

}  // namespace
