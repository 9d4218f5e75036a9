/*
 * Checks the GX2 encoder and decoder against each other, against the screen-capture code and
 * against damaged input. A round-trip picture starts as palette indices from Indices, is written
 * as a PNG and encoded, then decoded again or compared byte for byte with a capture of the same
 * pixels drawn through vga::Fill. The refusal tests mostly start from the bytes of SmallCapture
 * and alter them at fixed offsets. Screen and palette state lives behind the vga and capture
 * functions, outside the fixture, so code that captures resets the screen before drawing on it.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/library/capture_screen.h"
#include "capture/library/gx2_format.h"
#include "capture/library/palette.h"
#include "gx2_decode.h"
#include "platform/vga/vga.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/gx2/gx2_encode.h"
#include "tools/gx2/png_io.h"

namespace fs = std::filesystem;
using capture::Rgb;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so every test has its own dir_ and can
// reuse names such as x.gx2.
class Gx2Codec : public ::testing::Test {
   protected:
    std::string Path(const std::string& name) const { return dir_ / name; }
    test_support::TempDir dir_{"gx2-tool"};
};

// Palette indices whose neighbours differ, over the whole range.
std::vector<uint8_t> Indices(int width, int height, int colours) {
    std::vector<uint8_t> px(static_cast<std::size_t>(width) * height);
    // One byte per pixel, row after row. With 16 colours, x = 30 and y = 2 give 10 + 10 + 28 / 11
    // = 22, which becomes index 6. colours is a divisor and must be above zero.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint8_t>((x / 3 + y * 5 + (x ^ y) / 11) % colours);
    return px;
}

// windows chooses the family of palette tables: 3 leads to the Win3 tables and 2 to the Win2 ones.
// colours = 0 leaves the number to ResolveOptions.
struct Variant {
    int mode, windows, colours;
};
// Both tests that walk this table assert that ResolveOptions accepts the entry, so refused
// combinations belong in FrontEndChoicesAndRefusals. LayoutFor takes just the mode, so the
// repeated rows for 11, 13 and 14 vary the palette choice, not the picture size.
const Variant kVariants[] = {
    {4, 3, 0},  {5, 3, 0},   {7, 3, 0},  {8, 3, 0},  {9, 3, 0},   {11, 3, 0}, {11, 2, 0},
    {13, 3, 0}, {13, 2, 16}, {13, 2, 8}, {14, 3, 0}, {14, 2, 16}, {14, 2, 8},
};

// Label for SCOPED_TRACE, so a failure inside a loop names the variant that caused it.
std::string Name(const Variant& v) {
    return "mode " + std::to_string(v.mode) + " windows " + std::to_string(v.windows) +
           " colours " + std::to_string(v.colours);
}

// Compares colours, not indices. A palette can hold one colour twice and the encoder settles on
// the first match, so a pixel may come back with another index of the same colour. Reading both
// PNGs back as RGB removes that difference.
TEST_F(Gx2Codec, PicturesInTheModesColoursSurviveEncodeAndDecode) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(Name(v));
        gx2::EncodeOptions o{v.mode, v.windows, v.colours};
        std::string error;
        // Has to run before PaletteFor, because it replaces colours = 0 in o with the real number.
        ASSERT_TRUE(gx2::ResolveOptions(o, error)) << error;
        const auto palette = gx2::PaletteFor(o);
        vga::ScreenLayout l;
        ASSERT_TRUE(vga::LayoutFor(v.mode, l));
        const auto px = Indices(l.width, l.height, static_cast<int>(palette.size()));
        ASSERT_TRUE(gx2::WriteIndexedPng(Path("in.png"), l.width, l.height, px, palette, error));
        ASSERT_TRUE(gx2::EncodePngToGx2(Path("in.png"), Path("x.gx2"), o, error)) << error;

        // The decoder gets the bytes without the options, so mode, size and palette have to come
        // out of the file itself.
        const auto bytes = test_support::ReadBytes(Path("x.gx2"));
        gx2::Gx2Picture pic;
        ASSERT_TRUE(gx2::DecodeGx2(bytes.data(), bytes.size(), pic, error)) << error;
        EXPECT_EQ(pic.mode_id, v.mode);
        ASSERT_EQ(pic.width, l.width);
        ASSERT_EQ(pic.height, l.height);
        ASSERT_TRUE(gx2::WriteIndexedPng(Path("out.png"), pic.width, pic.height, pic.pixels,
                                         pic.palette, error));
        gx2::RgbPicture in, out;
        ASSERT_TRUE(gx2::ReadPng(Path("in.png"), in, error)) << error;
        ASSERT_TRUE(gx2::ReadPng(Path("out.png"), out, error)) << error;
        EXPECT_TRUE(in.rgb == out.rgb);
    }
}

// Takes two routes to one file: a PNG through the encoder, and the same indices through the screen
// and CaptureScreen. Equality demands the same header, palette bytes and packet choices, not just
// the same picture.
TEST_F(Gx2Codec, EncodingIsByteIdenticalToACaptureOfThatScreen) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(Name(v));
        gx2::EncodeOptions o{v.mode, v.windows, v.colours};
        std::string error;
        ASSERT_TRUE(gx2::ResolveOptions(o, error)) << error;
        const auto palette = gx2::PaletteFor(o);
        vga::ScreenLayout l;
        ASSERT_TRUE(vga::LayoutFor(v.mode, l));
        auto px = Indices(l.width, l.height, static_cast<int>(palette.size()));
        // Tables with repeated colours: the encoder picks the first index of a colour.
        std::vector<uint8_t> first(palette.size());
        // first[i] is the lowest index that holds the colour of entry i. If entries 2 and 5 were
        // equal, first[5] would be 2. Without this step the screen would hold 5 where the encoder,
        // which matches colours, writes 2.
        for (std::size_t i = 0; i < palette.size(); ++i)
            first[i] = gx2::NearestEntry(palette, palette[i].r, palette[i].g, palette[i].b);
        // Done before both the PNG and the Fill, so the two routes start from the same indices.
        for (auto& i : px) i = first[i];
        ASSERT_TRUE(gx2::WriteIndexedPng(Path("in.png"), l.width, l.height, px, palette, error));
        ASSERT_TRUE(gx2::EncodePngToGx2(Path("in.png"), Path("enc.gx2"), o, error)) << error;

        // The same screen, captured as the front end would have set it up.
        vga::Reset();
        ASSERT_TRUE(vga::Fill(v.mode, px.data(), l.width, l.height, error)) << error;
        capture::ResetPalettes();
        // Passes the resolved o.colours, since v.colours may still be 0. The palettes are reset
        // first so that the previous variant's choice cannot carry over, and the call has to
        // precede CaptureScreen, which takes no palette argument.
        capture::SETPALETTE(static_cast<uint16_t>(o.colours), static_cast<uint16_t>(v.windows),
                            static_cast<uint16_t>(v.mode));
        ASSERT_EQ(capture::CaptureScreen(Path("cap.gx2").c_str(), v.mode), 0);
        EXPECT_TRUE(test_support::ReadBytes(Path("enc.gx2")) ==
                    test_support::ReadBytes(Path("cap.gx2")));
    }
}

// Rows with ok = false leave resolved_colours and table unused. The default for colours = 0
// depends on the mode: 14 resolves to 16, 11 to 8.
TEST(Gx2Options, FrontEndChoicesAndRefusals) {
    struct Case {
        int mode, windows, colours;
        bool ok;
        int resolved_colours;
        const capture::PaletteTable* table;  // for palette kind 2
    } cases[] = {
        {14, 3, 0, true, 16, &capture::PaletteWin3Vga},
        {14, 2, 0, true, 16, &capture::PaletteWin2Sixteen},
        {14, 2, 8, true, 8, &capture::PaletteWin2Eight},
        {13, 3, 8, true, 8, &capture::PaletteWin3Ega},
        {11, 2, 0, true, 8, &capture::PaletteWin2Eight},  // the only EGA 640x200 driver has 8
        {11, 3, 0, true, 8, &capture::PaletteWin3Ega},
        {11, 2, 16, false, 0, nullptr},
        {5, 3, 16, false, 0, nullptr},
        {14, 1, 0, false, 0, nullptr},
        {6, 3, 0, false, 0, nullptr},
        {15, 3, 0, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        gx2::EncodeOptions o{c.mode, c.windows, c.colours};
        std::string error;
        const bool ok = gx2::ResolveOptions(o, error);
        EXPECT_EQ(ok, c.ok) << c.mode << "/" << c.windows << "/" << c.colours << ": " << error;
        // A refusal has to give a reason. The palette checks are then skipped, as c.table is null
        // in these rows.
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(o.colours, c.resolved_colours);
        const auto palette = gx2::PaletteFor(o);
        // The table has sixteen entries even where resolved_colours is 8. This is an ASSERT
        // because the loop below indexes up to 15.
        ASSERT_EQ(palette.size(), 16u);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(palette[i], (*c.table)[i]) << i;
    }
}

// Pins down the tie rule and the metric. 0xA0 is 32 away from both 0x80 and 0xC0 and goes to index
// 1; 0xA1 is 33 and 31 away and goes to 2. For pure red the squared distances are 65025 to black
// and 48897 to the 0x80 grey, so index 1 wins, while summed absolute differences (255 against 383)
// would pick black.
TEST(Gx2Options, NearestColourPrefersTheFirstOfEqualDistances) {
    const std::vector<Rgb> grey = {
        {0, 0, 0}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xFF, 0xFF, 0xFF}};
    struct Case {
        Rgb in;
        int index;
    } cases[] = {
        {{0, 0, 0}, 0},          {{0x3F, 0x3F, 0x3F}, 0}, {{0x41, 0x41, 0x41}, 1},
        {{0xA0, 0xA0, 0xA0}, 1}, {{0xA1, 0xA1, 0xA1}, 2}, {{0xFF, 0, 0}, 1},
        {{0xF0, 0xF0, 0xF0}, 3}, {{0x40, 0x40, 0x40}, 0},  // exactly between 0 and 1: first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gx2::NearestEntry(grey, c.in.r, c.in.g, c.in.b), c.index)
            << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
    }
}

// The true-colour cache gives what a search per pixel gives, also for
// colours that share a slot of the cache.
TEST(Gx2Options, TrueColourMatchesAreTheNearestEntryOfEveryPixel) {
    const auto palette = gx2::PaletteFor({14, 3, 16});
    std::vector<uint8_t> rgb;
    uint32_t seed = 99;
    // The first half cycles through 37 colours: with k = i % 37 the channels are 3k, 5k and 7k, at
    // most 252, so none carries into the next. The second half takes the low 24 bits of a
    // generator that wraps modulo 2^32 and starts from a fixed seed, so each run tests the same
    // colours.
    for (int i = 0; i < 100000; ++i) {
        // Few colours over and over, then every kind of colour once.
        const uint32_t colour =
            i < 50000 ? (i % 37) * 0x030507u : (seed = seed * 1664525 + 1013904223);
        rgb.push_back(static_cast<uint8_t>(colour >> 16));
        rgb.push_back(static_cast<uint8_t>(colour >> 8));
        rgb.push_back(static_cast<uint8_t>(colour));
    }
    // Sized beforehand, because rgb is passed as a bare pointer and the size of indices is what
    // gives the number of pixels.
    std::vector<uint8_t> indices(rgb.size() / 3);
    gx2::MapTrueColour(palette, rgb.data(), indices);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        ASSERT_EQ(indices[i],
                  gx2::NearestEntry(palette, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]))
            << "pixel " << i;
    }
}

// An indexed PNG (its palette matched once) and the same picture in true
// colour give the same file, transparent palette entries included.
TEST_F(Gx2Codec, IndexedAndTrueColourFilesOfOnePictureEncodeAlike) {
    // Four bytes an entry: red, green, blue, alpha. The casts wrap: entry 24 has red 888 - 768 =
    // 120, green 255 - 264 = -9, stored as 247, and blue 576 - 512 = 64. Every fifth entry has
    // alpha 0x40, eight in all.
    std::vector<uint8_t> map;  // 40 colours, some off the screen's palette, some transparent
    for (int i = 0; i < 40; ++i) {
        map.push_back(static_cast<uint8_t>(i * 37));
        map.push_back(static_cast<uint8_t>(255 - i * 11));
        map.push_back(static_cast<uint8_t>(i * i));
        map.push_back(static_cast<uint8_t>(i % 5 == 0 ? 0x40 : 0xFF));
    }
    const std::vector<uint8_t> px = Indices(640, 480, 40);
    // libpng's simplified API wants the struct zeroed and its version set before use. The RGBA
    // colour map format carries the alpha of the entries into the file.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 640;
    image.height = 480;
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = 40;
    ASSERT_TRUE(
        png_image_write_to_file(&image, Path("indexed.png").c_str(), 0, px.data(), 0, map.data()))
        << image.message;
    // The same pixels as RGBA.
    std::vector<uint8_t> rgba;
    // Index p copies the four bytes from 4 * p, so index 3 takes bytes 12 to 15. Indices stays
    // below 40, which keeps the range inside map.
    for (uint8_t p : px) rgba.insert(rgba.end(), map.begin() + 4 * p, map.begin() + 4 * p + 4);
    png_image full{};
    full.version = PNG_IMAGE_VERSION;
    full.width = 640;
    full.height = 480;
    full.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(
        png_image_write_to_file(&full, Path("full.png").c_str(), 0, rgba.data(), 0, nullptr))
        << full.message;
    // Sixteen colours (VGA) and two (MCGA): both 640x480.
    for (int mode : {14, 5}) {
        // The options other than mode_id keep their defaults, and both files are encoded with the
        // same o.
        gx2::EncodeOptions o;
        o.mode_id = mode;
        std::string error;
        ASSERT_TRUE(gx2::EncodePngToGx2(Path("indexed.png"), Path("a.gx2"), o, error)) << error;
        ASSERT_TRUE(gx2::EncodePngToGx2(Path("full.png"), Path("b.gx2"), o, error)) << error;
        EXPECT_EQ(test_support::ReadBytes(Path("a.gx2")), test_support::ReadBytes(Path("b.gx2")))
            << "mode " << mode;
    }
    // Either kind whose pixels break off halfway is refused, and no picture is made.
    for (const char* name : {"indexed.png", "full.png"}) {
        SCOPED_TRACE(name);
        auto bytes = test_support::ReadBytes(Path(name));
        bytes.resize(bytes.size() / 2);
        test_support::WriteBytes(Path("cut.png"), bytes);
        gx2::EncodeOptions o;
        o.mode_id = 14;
        std::string error;
        EXPECT_FALSE(gx2::EncodePngToGx2(Path("cut.png"), Path("c.gx2"), o, error));
        EXPECT_NE(error.find("cannot read " + Path("cut.png")), std::string::npos) << error;
        // No other step of this test writes c.gx2, so its absence shows that the failed encode
        // left no file behind.
        EXPECT_FALSE(fs::exists(Path("c.gx2")));
    }
}

// The picture is one row short for mode 5, and the message has to give both the size found and the
// size wanted. A missing input has to be named too.
TEST_F(Gx2Codec, RefusesPicturesOfTheWrongSize) {
    const std::vector<Rgb> bw = {{0, 0, 0}, {255, 255, 255}};
    std::string error;
    ASSERT_TRUE(gx2::WriteIndexedPng(Path("small.png"), 640, 479,
                                     std::vector<uint8_t>(640 * 479, 1), bw, error));
    gx2::EncodeOptions o{5, 3, 0};
    EXPECT_FALSE(gx2::EncodePngToGx2(Path("small.png"), Path("x.gx2"), o, error));
    EXPECT_NE(error.find("640x479"), std::string::npos) << error;
    EXPECT_NE(error.find("640x480"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(Path("x.gx2")));
    EXPECT_FALSE(gx2::EncodePngToGx2(Path("missing.png"), Path("x.gx2"), o, error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

// A small valid file to break: mode 8 (two colours, 90-byte rows).
std::vector<uint8_t> SmallCapture(const std::string& path) {
    vga::Reset();
    vga::ScreenLayout l;
    vga::LayoutFor(8, l);
    std::vector<uint8_t> px(static_cast<std::size_t>(l.width) * l.height, 0);
    // Lights one pixel in every 18th column, at row x % 200: column 36 lights row 36, column 216
    // row 16. Rows from 200 on stay blank, which gives the file the closing run of zeros that
    // MalformedFilesNameWhatIsWrong lengthens.
    for (int x = 0; x < l.width; x += 18) px[static_cast<std::size_t>(x % 200) * l.width + x] = 1;
    std::string error;
    vga::Fill(8, px.data(), l.width, l.height, error);
    // EXPECT, because ASSERT works just in functions returning void and this one returns the
    // bytes.
    EXPECT_EQ(capture::CaptureScreen(path.c_str(), 8), 0);
    return test_support::ReadBytes(path);
}

TEST_F(Gx2Codec, EveryTruncationIsAnErrorInWords) {
    const auto file = SmallCapture(Path("h.gx2"));
    gx2::Gx2Picture pic;
    std::string error;
    // The whole file has to decode first, or the failures below would say nothing about
    // truncation.
    ASSERT_TRUE(gx2::DecodeGx2(file.data(), file.size(), pic, error)) << error;
    for (std::size_t n = 0; n < file.size(); ++n) {
        // A copy of exactly n bytes, so any read past the end shows under ASan.
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
        // Cleared so that the message for the previous length cannot satisfy the check below.
        error.clear();
        ASSERT_FALSE(gx2::DecodeGx2(cut.data(), cut.size(), pic, error)) << "length " << n;
        ASSERT_FALSE(error.empty()) << "length " << n;
    }
}

// A picture cut right after its palette fails in its first coded row, and one
// without a mode block (header length 16) is still a picture.
TEST_F(Gx2Codec, TheHeaderAloneAndAHeaderWithoutModeBlock) {
    const auto good = SmallCapture(Path("h.gx2"));
    gx2::Gx2Picture pic;
    std::string error;
    ASSERT_TRUE(gx2::DecodeGx2(good.data(), good.size(), pic, error)) << error;
    // data_offset comes from the successful decode above and marks the first packet, so head ends
    // just before it.
    const std::vector<uint8_t> head(good.begin(),
                                    good.begin() + static_cast<long>(pic.data_offset));
    EXPECT_FALSE(gx2::DecodeGx2(head.data(), head.size(), pic, error));
    EXPECT_NE(error.find("(in coded row 1 of "), std::string::npos) << error;

    gx2::Gx2Picture with_block;
    ASSERT_TRUE(gx2::DecodeGx2(good.data(), good.size(), with_block, error)) << error;
    std::vector<uint8_t> plain = good;
    // Byte 4 is the low byte of the header length. It is 32 here, so block is 16 and bytes 16 to
    // 31 are removed. The palette then starts at offset 16, where the new length says the header
    // ends.
    const std::size_t block = plain[4] - 16u;
    plain.erase(plain.begin() + 16, plain.begin() + 16 + static_cast<long>(block));
    plain[4] = 16;
    ASSERT_TRUE(gx2::DecodeGx2(plain.data(), plain.size(), pic, error)) << error;
    EXPECT_FALSE(pic.zent_block);
    EXPECT_EQ(pic.pixels, with_block.pixels);
}

TEST_F(Gx2Codec, MalformedFilesNameWhatIsWrong) {
    const auto good = SmallCapture(Path("h.gx2"));
    // Copies the valid file and changes one byte, so the message can be traced to that byte.
    auto with = [&](std::size_t at, uint8_t v) {
        auto f = good;
        f[at] = v;
        return f;
    };
    // The two bytes form a packet of one literal byte, so it is their place after the last row
    // that gets them refused.
    auto appended = good;
    appended.push_back(0x01);
    appended.push_back(0x00);
    // The capture ends in a run of zero map bytes; one more copy overruns.
    auto long_run = good;
    // The second last byte has to be a run count that can grow: 0x84 is the lowest one, and 0xFF
    // would wrap to 0 when incremented.
    EXPECT_GE(long_run[long_run.size() - 2], 0x84);
    EXPECT_LT(long_run[long_run.size() - 2], 0xFF);
    ++long_run[long_run.size() - 2];
    auto bad_count = good;
    bad_count[40] = 0x80;  // first packet of the image data (32 + 2 + 6)
    auto odd_count = good;
    odd_count[40] = 0x83;  // the last that is no packet
    // message is a part of the expected text. Setting byte 5 to 0x40 makes the header length
    // 0x4020, or 16416 bytes, past the end of the file. Setting byte 4 to 17 leaves 17 - 16 = 1
    // byte for the mode block.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"signature", with(0, 'P'), "signature"},
        {"version", with(3, 2), "version 2"},
        {"header length below 16", with(4, 15), "below 16"},
        {"header length past the end", with(5, 0x40), "ends inside the header"},
        {"block length", with(16, 15), "mode block says"},
        {"palette form", with(32, 0x01), "palette form 1"},
        {"bits", with(6, 3), "3 bits per pixel"},
        {"count byte", bad_count, "count byte 0x80"},
        {"odd count byte", odd_count, "count byte 0x83"},
        {"mode block of one byte", with(4, 17), "the mode block is 1 byte"},
        {"extra data", appended, "after the last row (2 more bytes"},
        {"run past the end", long_run, "run packet goes 1 byte past the last row"},
    };
    for (const Case& c : cases) {
        gx2::Gx2Picture pic;
        std::string error;
        EXPECT_FALSE(gx2::DecodeGx2(c.bytes.data(), c.bytes.size(), pic, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// The narrowest pictures: a row of one byte is eight pixels of one plane
// (the second row keeps its first pixel's byte only where the map says);
// a planar row narrower than a byte has nothing to hold its pixels.
TEST_F(Gx2Codec, ARowOfOneByteIsEightPixels) {
    const auto good = SmallCapture(Path("h.gx2"));
    gx2::Gx2Picture pic;
    std::string error;
    ASSERT_TRUE(gx2::DecodeGx2(good.data(), good.size(), pic, error)) << error;
    ASSERT_EQ(pic.bits, 1);
    // Keeps the header and palette of a valid file and replaces the image data.
    std::vector<uint8_t> tiny(good.begin(), good.begin() + static_cast<long>(pic.data_offset));
    tiny[7] = 8, tiny[8] = 0;   // width 8
    tiny[9] = 2, tiny[10] = 0;  // height 2
    // One literal packet: row 1, then row 2's map byte and its one byte.
    for (uint8_t b : {0x03, 0xA5, 0x80, 0x0F}) tiny.push_back(b);
    // The flags are in the first byte after the header, so the header length in byte 4 is also
    // their offset.
    const std::size_t flags = tiny[4];
    // The planar case comes last, because the seven-pixel check after the loop needs that flag
    // still set.
    for (const bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "one plane" : "one bit per pixel");
        tiny[flags] = static_cast<uint8_t>(planar ? tiny[flags] | capture::kImagePlanar
                                                  : tiny[flags] & ~capture::kImagePlanar);
        ASSERT_TRUE(gx2::DecodeGx2(tiny.data(), tiny.size(), pic, error)) << error;
        EXPECT_EQ(pic.width, 8);
        // 0xA5 is 10100101, which is row 1. The map byte 0x80 has its top bit set, so row 2 takes
        // its byte from the packet: 0x0F, four zeros and four ones. With a single plane both
        // layouts give the same pixels.
        EXPECT_EQ(pic.pixels, (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1,  //
                                                    0, 0, 0, 0, 1, 1, 1, 1}));
    }

    tiny[7] = 7;  // seven pixels: no whole byte of a plane
    EXPECT_FALSE(gx2::DecodeGx2(tiny.data(), tiny.size(), pic, error));
    EXPECT_NE(error.find("a planar row of 7 pixels has no bytes"), std::string::npos) << error;
}

TEST_F(Gx2Codec, EmptyAndOversizedPicturesAreRefusedBeforeAllocating) {
    auto f = SmallCapture(Path("h.gx2"));
    {
        auto g = f;
        // Changes a copy, so f is still valid for the second case. The height of 348 is untouched
        // and shows in the message.
        g[7] = 0, g[8] = 0;  // width 0
        gx2::Gx2Picture pic;
        std::string error;
        EXPECT_FALSE(gx2::DecodeGx2(g.data(), g.size(), pic, error));
        EXPECT_NE(error.find("0x348"), std::string::npos) << error;
    }
    // 65535 * 65535 is 4294836225 pixels, which still fits in 32 bits, so the refusal cannot
    // depend on an overflow. At one byte a pixel it would take almost 4 GiB.
    f[7] = 0xFF, f[8] = 0xFF, f[9] = 0xFF, f[10] = 0xFF;  // 65535 x 65535
    gx2::Gx2Picture pic;
    std::string error;
    EXPECT_FALSE(gx2::DecodeGx2(f.data(), f.size(), pic, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
