/*
 * Captures screens out of the platform's adapter memory and checks the GX2 files byte by byte
 * against values worked out apart from the writer. Most tests put pixels or raw bytes into that
 * memory, call CaptureScreen and unpack the file with the reference decoder. The adapter, the
 * palette choice, the reading position and the file table are shared by the whole process, so the
 * fixture resets them before each test. Later tests replace the file table with fakes that run out
 * of room, count screen reads or fail to close.
 */
#include "capture/library/capture_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/library/capture_file.h"
#include "capture/library/palette.h"
#include "capture/library/screen_reader.h"
#include "capture/library/tests/unpack_reference.h"
#include "platform/vga/vga.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Low byte first. at() throws on a file that is too short instead of reading past its end.
uint16_t Word(const std::vector<uint8_t>& f, std::size_t at) {
    return static_cast<uint16_t>(f.at(at) | (f.at(at + 1) << 8));
}

class CaptureTest : public ::testing::Test {
   protected:
    void SetUp() override {
        vga::Reset();
        capture::ResetPalettes();
        capture::ResetReading();
        capture::ResetFiles();
        // Host names here: the system's drive letters are tested elsewhere.
        capture::SetFileOps(&capture::HostFileOps());
    }
    // A fake file table set by one test must not reach the next.
    void TearDown() override { capture::ResetFiles(); }
    std::string Path(const std::string& name) const { return dir_ / name; }
    test_support::TempDir dir_{"gx2-capture"};
};

// A picture whose neighbouring pixels differ, so every layout mistake shows.
std::vector<uint8_t> Pattern(const vga::ScreenLayout& l) {
    // Example with 16 colours: x = 20, y = 3 gives 20 + 9 + 60 / 17 = 32, so colour 0. The product
    // term changes the pattern from row to row by more than a plain shift, so a swapped or
    // displaced row does not match by chance.
    std::vector<uint8_t> px(static_cast<std::size_t>(l.width) * l.height);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            px[static_cast<std::size_t>(y) * l.width + x] =
                static_cast<uint8_t>((x + 3 * y + (x * y) / 17) % l.colours);
    return px;
}

// The picture's rows as the file should hold them, worked out from pixels.
std::vector<std::vector<uint8_t>> ExpectedRows(const vga::ScreenLayout& l,
                                               const std::vector<uint8_t>& px) {
    std::vector<std::vector<uint8_t>> rows;
    const bool planar = l.layout == vga::Layout::kPlanar;
    // Planar files hold all rows of plane 0, then all of plane 1 and so on: mode 14 gives 4 x 480
    // = 1920 rows. A packed screen makes one pass.
    for (int plane = 0; plane < (planar ? l.bits : 1); ++plane) {
        for (int y = 0; y < l.height; ++y) {
            std::vector<uint8_t> row(static_cast<std::size_t>(l.bytes_per_line), 0);
            for (int x = 0; x < l.width; ++x) {
                const uint8_t v = px[static_cast<std::size_t>(y) * l.width + x];
                if (planar) {
                    // The leftmost pixel is the top bit: pixel 10 lands in byte 1 as 0x80 >> 2 =
                    // 0x20.
                    if ((v >> plane) & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                } else {
                    const int per = 8 / l.bits;
                    // With 2 bits there are 4 pixels to a byte, the first in the top bits: value 3
                    // at x = 1 is shifted by 8 - 2 * 2 = 4 and gives 0x30.
                    row[x / per] |= static_cast<uint8_t>(v << (8 - l.bits * (x % per + 1)));
                }
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// Here rows counts coded rows, which is height times planes on planar screens, and block_length is
// 17 just where the display page is stored.
struct HeaderRow {
    int id, width, height, bits, flags, entries, row_length, rows, block_length;
};
// Mode 11 as an example: 640 / 8 = 80 bytes a row, 4 planes x 200 lines = 800 rows, 2^4 = 16
// palette entries. The flags 0x82 are the planar bit 0x80 and the palette form 2; packed screens
// have the form alone.
const HeaderRow kHeaderTable[] = {
    {4, 320, 200, 2, 0x02, 4, 80, 200, 17},    {5, 640, 480, 1, 0x02, 2, 80, 480, 16},
    {7, 640, 400, 1, 0x02, 2, 80, 400, 16},    {8, 720, 348, 1, 0x02, 2, 90, 348, 16},
    {9, 640, 350, 2, 0x82, 4, 80, 700, 16},    {11, 640, 200, 4, 0x82, 16, 80, 800, 17},
    {13, 640, 350, 4, 0x82, 16, 80, 1400, 17}, {14, 640, 480, 4, 0x82, 16, 80, 1920, 17},
};

TEST_F(CaptureTest, EveryFrontEndModeWritesItsHeaderAndItsPicture) {
    capture::SETPALETTE(16, 3, 14);
    for (const HeaderRow& h : kHeaderTable) {
        SCOPED_TRACE("mode " + std::to_string(h.id));
        vga::ScreenLayout l;
        ASSERT_TRUE(vga::LayoutFor(h.id, l));
        const auto px = Pattern(l);
        std::string error;
        ASSERT_TRUE(vga::Fill(h.id, px.data(), l.width, l.height, error)) << error;
        // Page 1 where the page is stored, so that a page byte left at its default of 0 would fail
        // the check below.
        vga::SelectPage(h.block_length == 17 ? 1 : 0);
        const std::string name = Path("m" + std::to_string(h.id) + ".GX2");
        ASSERT_EQ(capture::CaptureScreen(name.c_str(), h.id), 0);
        const auto f = test_support::ReadBytes(name);

        // Signature, version, header length as a little-endian word, and bits. The length is 33 or
        // 32, so its high byte is 0.
        const std::vector<uint8_t> head(f.begin(), f.begin() + 7);
        EXPECT_EQ(head,
                  (std::vector<uint8_t>{'G', 'X', '2', 1, static_cast<uint8_t>(16 + h.block_length),
                                        0, static_cast<uint8_t>(h.bits)}));
        EXPECT_EQ(Word(f, 7), h.width);
        EXPECT_EQ(Word(f, 9), h.height);
        EXPECT_EQ(Word(f, 11), 4);
        EXPECT_EQ(Word(f, 13), 3);
        EXPECT_EQ(f[15], 0);
        EXPECT_EQ(Word(f, 16), h.block_length);
        EXPECT_EQ(std::string(f.begin() + 18, f.begin() + 22), "ZENT");
        EXPECT_EQ(f[22], h.id);
        EXPECT_EQ(f[23], 0);
        EXPECT_EQ(f[24], h.id == 4 ? 6 : 0);
        EXPECT_EQ(std::string(f.begin() + 25, f.begin() + 31), "snapit");
        // Offset 31 is the 16 header bytes plus 15 into the mode block. Only mode 4 has the CGA
        // kind 1; the other long blocks have kind 2 and the short ones kind 0.
        EXPECT_EQ(f[31], h.block_length == 17 ? (h.id == 4 ? 1 : 2) : 0);
        if (h.block_length == 17) {
            EXPECT_EQ(f[32], 1);  // the display page
        }
        // Everything from here on moves with the block length: the flags are at 33 or 32, the
        // palette two bytes later, the packed data after three bytes per entry. Mode 14 thus has
        // its data at 33 + 2 + 48 = 83, mode 5 at 32 + 2 + 6 = 40.
        const std::size_t flags = 16 + static_cast<std::size_t>(h.block_length);
        EXPECT_EQ(f[flags], h.flags);
        EXPECT_EQ(f[flags + 1], 0);

        capture::CapturePalette pal;
        ASSERT_TRUE(capture::BuildPalette(h.id, pal));
        ASSERT_EQ(pal.count, h.entries);
        for (int i = 0; i < h.entries; ++i) {
            const std::size_t at = flags + 2 + static_cast<std::size_t>(i) * 3;
            EXPECT_EQ(f[at], pal.entries[i].r);
            EXPECT_EQ(f[at + 1], pal.entries[i].g);
            EXPECT_EQ(f[at + 2], pal.entries[i].b);
        }
        const std::size_t data = flags + 2 + static_cast<std::size_t>(h.entries) * 3;
        const auto rows =
            testref::DecodeRows(testref::Unpack(f, data), static_cast<std::size_t>(h.row_length),
                                static_cast<std::size_t>(h.rows));
        EXPECT_EQ(rows, ExpectedRows(l, px));
    }
}

// Reads pairs of hex digits, with single spaces allowed between pairs but not inside one.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            // With the loop's step of 2 this moves on by one character, just past the space.
            --i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

TEST_F(CaptureTest, FilePaletteFollowsTheFrontEndsChoice) {
    // The tables as published, typed in here apart from the library's copy.
    const std::string win2_eight =
        "000000 C04040 40C040 C0C040 4040C0 C040C0 40C0C0 C0C0C0 "
        "000000 C04040 40C040 C0C040 4040C0 C040C0 40C0C0 C0C0C0";
    const std::string win2_sixteen =
        "000000 800000 008000 808000 000080 800080 008080 808080 "
        "404040 C04040 40C040 C0C040 4040C0 C040C0 40C0C0 C0C0C0";
    const std::string win3_ega =
        "000000 800040 008000 808040 404080 804080 408080 808080 "
        "808080 C00000 00C000 C0C040 0040C0 C040C0 40C0C0 C0C0C0";
    const std::string win3_vga =
        "000000 800040 008000 808040 404080 804080 408080 404040 "
        "808080 C00000 00C000 C0C040 0040C0 C040C0 40C0C0 C0C0C0";
    // The rows show what decides the table: under Windows 3 the mode does and the colour count
    // makes no difference, under Windows 2 the colour count does and the mode makes no difference.
    struct Case {
        bool call;  // false: no SETPALETTE before the capture
        uint16_t colours, windows;
        int mode;
        const std::string* table;
    } cases[] = {
        {false, 0, 0, 14, &win2_eight}, {true, 16, 3, 14, &win3_vga},
        {true, 8, 3, 14, &win3_vga},    {true, 16, 2, 14, &win2_sixteen},
        {true, 8, 2, 14, &win2_eight},  {true, 16, 3, 13, &win3_ega},
        {true, 8, 3, 13, &win3_ega},    {true, 16, 2, 13, &win2_sixteen},
        {true, 8, 3, 11, &win3_ega},    {true, 8, 2, 11, &win2_eight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.colours) +
                     " colours, Windows " + std::to_string(c.windows));
        // Puts back the default table, which the case without a SETPALETTE call must find in its
        // file, and keeps one case's choice out of the next.
        capture::ResetPalettes();
        if (c.call) capture::SETPALETTE(c.colours, c.windows, static_cast<uint16_t>(c.mode));
        const std::string name = Path("PAL.GX2");
        ASSERT_EQ(capture::CaptureScreen(name.c_str(), c.mode), 0);
        const auto f = test_support::ReadBytes(name);
        ASSERT_GE(f.size(), 83u);
        // The palette starts at 33 + 2 = 35 and takes 16 x 3 = 48 bytes, up to 83.
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + 35, f.begin() + 83), FromHex(*c.table));
    }
}

TEST_F(CaptureTest, CgaFirstLineC000GivesPixelsThreeThenBlack) {
    // 0xC0 is 11 00 00 00 in 2-bit pixels: colour 3, then three times colour 0. The zero byte
    // after it gives four more black pixels.
    vga::WriteMemory(vga::kSegmentB800, 0, 0xC0);
    vga::WriteMemory(vga::kSegmentB800, 1, 0x00);
    const std::string name = Path("CGA.GX2");
    ASSERT_EQ(capture::CaptureScreen(name.c_str(), 4), 0);
    const auto f = test_support::ReadBytes(name);
    const std::vector<uint8_t> palette(f.begin() + 35, f.begin() + 47);
    EXPECT_EQ(palette, (std::vector<uint8_t>{0, 0, 0, 0x40, 0x40, 0x40, 0x80, 0x80, 0x80, 0xC0,
                                             0xC0, 0xC0}));
    const auto rows = testref::DecodeRows(testref::Unpack(f, 47), 80, 200);
    // 2-bit pixels, first pixel in the top bits.
    std::vector<int> first8;
    // Pixel 0 is shifted down by 6, pixel 3 by 0, and pixel 4 starts again at 6 in the next byte.
    for (int x = 0; x < 8; ++x) first8.push_back((rows[0][x / 4] >> (6 - 2 * (x % 4))) & 3);
    EXPECT_EQ(first8, (std::vector<int>{3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(palette[3 * 3], 0xC0);  // pixel 3 shows as C0C0C0
}

TEST_F(CaptureTest, ModeNineKeepsThePictureAndReadsMapsZeroAndTwo) {
    vga::ScreenLayout l;
    ASSERT_TRUE(vga::LayoutFor(9, l));
    std::vector<uint8_t> px(static_cast<std::size_t>(l.width) * l.height, 0);
    px[0] = 1;  // bit 0 only: map 0
    px[9] = 2;  // bit 1 only: map 2
    px[10] = 3;
    std::string error;
    ASSERT_TRUE(vga::Fill(9, px.data(), l.width, l.height, error)) << error;
    vga::SetMode(0x12 | vga::kKeepMemory);  // the capture itself puts 0x0F back
    // Byte 0 of each map is set by hand after the fill, so maps 0 and 2 hold known values there
    // while 1 and 3 hold a pattern that would show up in the rows if it were read. The other bytes
    // keep the filled pixels.
    for (int p = 0; p < 4; ++p) vga::State().planes[p][0] = 0;
    vga::State().planes[0][0] = 0x80;
    vga::State().planes[1][0] = 0x55;  // maps 1 and 3 are never read
    vga::State().planes[3][0] = 0x55;
    // Leaves only the port writes of the capture itself to be counted below.
    vga::State().port_log.clear();
    const std::string name = Path("EGA2.GX2");
    ASSERT_EQ(capture::CaptureScreen(name.c_str(), 9), 0);
    EXPECT_EQ(vga::GetState().mode, 0x0F);
    const auto f = test_support::ReadBytes(name);
    // The short mode block puts the palette at 32 + 2 = 34; its 4 entries end at 46, where the
    // packed data starts.
    const std::vector<uint8_t> palette(f.begin() + 34, f.begin() + 46);
    EXPECT_EQ(palette, (std::vector<uint8_t>{0, 0, 0, 0x80, 0x80, 0x80, 0xC0, 0xC0, 0xC0, 0xFF,
                                             0xFF, 0xFF}));
    const auto rows = testref::DecodeRows(testref::Unpack(f, 46), 80, 700);
    ASSERT_EQ(rows.size(), 700u);
    EXPECT_EQ(rows[0][0], 0x80);
    EXPECT_EQ(rows[0][1], 0x20);  // pixel 10, bit 0
    // Row 350 is the first row of the second plane, since each plane has 350 lines.
    EXPECT_EQ(rows[350][0], 0x00);
    // Pixel 9 gives 0x40 and pixel 10 gives 0x20, together 0x60.
    EXPECT_EQ(rows[350][1], 0x60);  // pixels 9 and 10, bit 1
    // Four port writes for each of the two planes. The last of each four carries the number of the
    // map to read, hence entries 3 and 7.
    ASSERT_EQ(vga::State().port_log.size(), 8u);
    EXPECT_EQ(vga::State().port_log[3].value, 0);
    EXPECT_EQ(vga::State().port_log[7].value, 2);
}

TEST_F(CaptureTest, UnchangedSingleColourScreenGivesAVeryShortFile) {
    capture::SETPALETTE(16, 3, 14);
    vga::ScreenLayout l;
    ASSERT_TRUE(vga::LayoutFor(14, l));
    std::vector<uint8_t> px(static_cast<std::size_t>(l.width) * l.height, 9);
    std::string error;
    ASSERT_TRUE(vga::Fill(14, px.data(), l.width, l.height, error)) << error;
    const std::string name = Path("PLAIN.GX2");
    ASSERT_EQ(capture::CaptureScreen(name.c_str(), 14), 0);
    const auto f = test_support::ReadBytes(name);
    // 83 bytes of header and palette; the 153600 screen bytes take a few
    // hundred: per plane one row of 80 equal bytes, and zero maps in runs
    // of 127.
    EXPECT_LT(f.size(), 83u + 400u);
    const auto rows = testref::DecodeRows(testref::Unpack(f, 83), 80, 1920);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // r / 480 is the plane of the row. Colour 9 is binary 1001, so planes 0 and 3 are all ones
        // and planes 1 and 2 all zeros.
        const uint8_t want = ((9 >> (r / 480)) & 1) ? 0xFF : 0x00;
        ASSERT_EQ(rows[r], std::vector<uint8_t>(80, want)) << "row " << r;
    }
}

TEST_F(CaptureTest, ReplacesAnExistingFileCompletely) {
    const std::string name = Path("OLD.GX2");
    {
        std::ofstream out(name, std::ios::binary);
        // Far longer than the new picture, so an old tail left behind would show in both the
        // comparison and the size.
        out << std::string(300000, 'x');
    }
    ASSERT_EQ(capture::CaptureScreen(name.c_str(), 5), 0);
    const std::string fresh = Path("NEW.GX2");
    ASSERT_EQ(capture::CaptureScreen(fresh.c_str(), 5), 0);
    EXPECT_EQ(test_support::ReadBytes(name), test_support::ReadBytes(fresh));
    EXPECT_LT(test_support::ReadBytes(name).size(), 1000u);
}

TEST_F(CaptureTest, CreateFailureReportsStepAndErrorNumber) {
    const std::string name = Path("no/such/dir/X.GX2");
    // The create step 0x3C in the high byte, with error 3, path not found, in the low one. The
    // directory below gives error 5, access denied.
    EXPECT_EQ(capture::CaptureScreen(name.c_str(), 14), 0x3C03);
    EXPECT_EQ(capture::CaptureScreen(dir_.path().c_str(), 14), 0x3C05);  // a directory
}

// How the gx2 tool hands over an output it writes as it stands (standard
// output adding to a file): the picture goes after what the file holds, and
// the descriptor stays the caller's.
TEST_F(CaptureTest, AnOpenDescriptorIsWrittenWhereItStands) {
    const std::string plain = Path("PLAIN.GX2");
    ASSERT_EQ(capture::CaptureScreen(plain.c_str(), 14), 0);
    const std::string log = Path("LOG");
    ASSERT_TRUE(test_support::WriteText(log, "before\n"));
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Counted with fd already open: an equal count after the captures means that they neither
    // closed it nor left another descriptor behind.
    const std::size_t open = test_support::ListFolder("/proc/self/fd").size();
    const std::string name = "/dev/fd/" + std::to_string(fd);
    EXPECT_EQ(capture::CaptureScreen(name.c_str(), 14), 0);
    // A name that only begins like one is a path like any other.
    EXPECT_EQ(capture::CaptureScreen((name + "x").c_str(), 14), 0x3C03);
    EXPECT_EQ(test_support::ListFolder("/proc/self/fd").size(), open);
    ASSERT_EQ(::write(fd, "after\n", 6), 6);  // still open, still the caller's
    ::close(fd);
    std::vector<uint8_t> want = {'b', 'e', 'f', 'o', 'r', 'e', '\n'};
    const auto picture = test_support::ReadBytes(plain);
    want.insert(want.end(), picture.begin(), picture.end());
    for (char ch : std::string("after\n")) want.push_back(static_cast<uint8_t>(ch));
    EXPECT_EQ(test_support::ReadBytes(log), want);
}

TEST_F(CaptureTest, FullDiskIsAFailedWrite) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The device refuses each write for lack of space: step 0x40 and error 101 (0x65), disk full.
    EXPECT_EQ(capture::CaptureScreen("/dev/full", 14), 0x4065);
}

TEST_F(CaptureTest, UnreadableModeMakesNoFile) {
    const std::string name = Path("M15.GX2");
    // 0, 3 and 17 lie outside the mode table; the others are inside its range of 4 to 16, but
    // their screens are not read.
    for (int id : {0, 3, 6, 10, 12, 15, 16, 17}) {
        EXPECT_EQ(capture::CaptureScreen(name.c_str(), id), capture::kStatusNoSuchScreen) << id;
    }
    EXPECT_FALSE(fs::exists(name));
}

// A disk that stores only `budget` bytes, then writes short without an error.
struct FakeDisk {
    // The sizes asked for, not the sizes stored; what was really taken is in stored.
    std::vector<std::size_t> writes;
    std::vector<uint8_t> stored;
    std::size_t budget = SIZE_MAX;
    uint16_t close_error = 0;
    int closes = 0;
};
// Global because the file table holds plain function pointers, whose lambdas cannot capture
// anything. A test assigns a fresh FakeDisk before each run.
FakeDisk g_disk;

// The discard entry stays nullptr, so a file given up after a failed write goes through close and
// is counted in closes too.
const capture::FileOps kFakeOps = {
    [](const char*, capture::FileHandle& h) -> uint16_t {
        h = 42;
        return 0;
    },
    [](capture::FileHandle, const void* data, std::size_t size, std::size_t& done) -> uint16_t {
        // The room left, held at 0 once the budget is used up. With a budget of 32769 and 32768
        // bytes stored, the next request gets 1 byte and still reports no error.
        done = std::min(size, g_disk.budget - std::min(g_disk.budget, g_disk.stored.size()));
        const auto* p = static_cast<const uint8_t*>(data);
        g_disk.stored.insert(g_disk.stored.end(), p, p + done);
        g_disk.writes.push_back(size);
        return 0;
    },
    [](capture::FileHandle) -> uint16_t {
        ++g_disk.closes;
        return g_disk.close_error;
    },
};

// Noise on a mode 14 screen: nothing packs, so the file is several pieces.
void FillNoise() {
    vga::ScreenLayout l;
    ASSERT_TRUE(vga::LayoutFor(14, l));
    std::vector<uint8_t> px(static_cast<std::size_t>(l.width) * l.height);
    uint32_t seed = 12345;
    for (auto& p : px) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 19, because the lowest bits of such a generator repeat after a few
        // steps and would give a regular picture.
        p = static_cast<uint8_t>((seed >> 16) % 16);
    }
    std::string error;
    ASSERT_TRUE(vga::Fill(14, px.data(), l.width, l.height, error)) << error;
}

TEST_F(CaptureTest, ShortWritesAnywhereAreFailedWritesAndCloseTheFile) {
    FillNoise();
    capture::SetFileOps(&kFakeOps);
    g_disk = FakeDisk{};
    // The run without a limit gives the full size from which the budgets below are worked out.
    ASSERT_EQ(capture::CaptureScreen("X.GX2", 14), 0);
    const std::size_t full = g_disk.stored.size();
    // The whole file goes out in pieces: all full but the last.
    ASSERT_GT(g_disk.writes.size(), 2u);
    for (std::size_t i = 0; i + 1 < g_disk.writes.size(); ++i) {
        EXPECT_EQ(g_disk.writes[i], capture::kPieceSize);
    }
    EXPECT_GT(g_disk.writes.back(), 0u);
    EXPECT_LE(g_disk.writes.back(), capture::kPieceSize);
    // Covers a disk with no room at all, one that fills up inside the first piece, the sizes on
    // both sides of a piece boundary, the middle of the file, and a last write that lacks a single
    // byte.
    for (std::size_t budget : {std::size_t{0}, std::size_t{10}, capture::kPieceSize - 1,
                               capture::kPieceSize, capture::kPieceSize + 1, full / 2, full - 1}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        g_disk = FakeDisk{};
        g_disk.budget = budget;
        EXPECT_EQ(capture::CaptureScreen("X.GX2", 14), 0x4065);
        // A failed capture still closes its file, and does so once.
        EXPECT_EQ(g_disk.closes, 1);
        EXPECT_EQ(g_disk.stored.size(), budget);
    }
}

TEST_F(CaptureTest, ScreenIsStreamedNotGatheredFirst) {
    FillNoise();
    // Cleared after the fill, so that only the reads of the capture count.
    vga::State().memory_reads = 0;

    // Static so that the lambdas without captures can reach it, and cleared because it outlives a
    // single run of the test.
    static std::vector<uint64_t> reads_at_write;
    reads_at_write.clear();
    static const capture::FileOps kCountingOps = {
        [](const char*, capture::FileHandle& h) -> uint16_t {
            h = 7;
            return 0;
        },
        [](capture::FileHandle, const void*, std::size_t size, std::size_t& done) -> uint16_t {
            reads_at_write.push_back(vga::State().memory_reads);
            done = size;
            return 0;
        },
        [](capture::FileHandle) -> uint16_t { return 0; },
    };
    capture::SetFileOps(&kCountingOps);
    ASSERT_EQ(capture::CaptureScreen("X.GX2", 14), 0);

    // 4 planes of 480 lines with 80 bytes each, 153600 in all.
    const uint64_t screen = 4u * 480u * 80u;
    ASSERT_GT(reads_at_write.size(), 3u);
    // Each piece leaves as soon as it is full: no more than a piece's worth
    // of the screen is read between two writes, so no screen store.
    uint64_t widest = reads_at_write[0];
    for (std::size_t i = 1; i < reads_at_write.size(); ++i) {
        ASSERT_GE(reads_at_write[i], reads_at_write[i - 1]);
        widest = std::max(widest, reads_at_write[i] - reads_at_write[i - 1]);
    }
    // Noise comes out longer than it went in: a row of 80 bytes becomes a 10-byte map, nearly 80
    // changed bytes and the count bytes. Filling a piece therefore takes fewer screen bytes than
    // the piece holds.
    EXPECT_LE(widest, capture::kPieceSize);
    // The last write comes after the whole screen has been read.
    EXPECT_EQ(reads_at_write.back(), screen);
    EXPECT_EQ(vga::State().memory_reads, screen);  // every byte read exactly once
}

TEST_F(CaptureTest, FailingCloseIsReported) {
    capture::SetFileOps(&kFakeOps);
    g_disk = FakeDisk{};
    // The writes all succeed here, so the status can only come from the close step: 0x3E with
    // error 6.
    g_disk.close_error = 6;
    EXPECT_EQ(capture::CaptureScreen("X.GX2", 8), 0x3E06);
}

}  // namespace
