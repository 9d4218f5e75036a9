// The piano roll: where notes, their staccato silences, rests and markers
// land, and the picture in the docs kept to what the tool draws.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

#include "tools/muz/piano_roll.h"
#include "tools/muz/tests/tune_files_helpers.h"
#include "tools/muz/timeline.h"

namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb At(const muz::Picture& p, uint32_t x, uint32_t y) {
    const uint8_t* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
    return {px[0], px[1], px[2]};
}

TEST(PianoRoll, NotesRestsAndMarkersWhereTheyPlay) {
    // C3 for a second, a rest of half a second, marker 5, then A3 with
    // staccato 5: sounding for its first half only.
    const muz::Tune t = muztest::MakeTune(
        {MakeNote(3, 1, 0, 1000), MakeRest(500), MakeMarkerEntry('5'), MakeNote(3, 10, 5, 1000)});
    const muz::Timeline tl = muz::BuildTimeline(t, 0, 3);
    const muz::Picture p = muz::DrawPianoRoll(t, tl);
    // 2.5 s at a pixel per 10 ms, 34 pixels of labels and 4 at the end;
    // rows of 5 pixels from two below C3 to two above A3.
    ASSERT_EQ(p.width, 34u + 250 + 4);
    const uint32_t rows = 69 + 2 - (60 - 2) + 1;
    ASSERT_EQ(p.height, 14 + rows * 5 + 16);
    auto x_at = [](uint32_t ms) { return 34 + ms / 10; };
    auto y_of = [](int key) { return static_cast<uint32_t>(14 + (71 - key) * 5 + 1); };
    const Rgb sound{32, 84, 170}, entry{170, 196, 235}, rest{150, 150, 150}, red{205, 30, 30};
    EXPECT_EQ(At(p, x_at(500), y_of(60)), sound);
    EXPECT_EQ(At(p, x_at(1700), y_of(69)), sound);  // the first half of A3
    EXPECT_EQ(At(p, x_at(2200), y_of(69)), entry);  // its staccato silence
    EXPECT_NE(At(p, x_at(500), y_of(69)), sound);   // nothing else on A3's row
    EXPECT_NE(At(p, x_at(1700), y_of(60)), sound);
    const uint32_t rest_y = 14 + rows * 5 + 6;
    EXPECT_EQ(At(p, x_at(1200), rest_y), rest);
    EXPECT_NE(At(p, x_at(500), rest_y), rest);
    EXPECT_EQ(At(p, x_at(1500), y_of(64)), red);  // the marker's line
    EXPECT_NE(At(p, x_at(1400), y_of(64)), red);
}

// The rows run from two below the lowest note to two above the highest,
// octaves outside 1 to 8 drawn where they sound; a tune without notes gets
// the rows around C3.
TEST(PianoRoll, TheRowsSpanTheNotesAsTheySound) {
    const Rgb sound{32, 84, 170}, c_line{200, 200, 195};
    const struct {
        const char* what;
        std::vector<tune::MuzNote> tune;
        int first, second;  // MIDI keys of the notes (0: none)
        int low, high;      // of the lowest and highest note
    } cases[] = {
        {"octave 1 to octave 8",
         {MakeNote(1, 1, 0, 100), MakeNote(8, 12, 0, 100)},
         36,
         131,
         36,
         131},
        {"octaves 0 and 9 sound as 1 and 8",
         {MakeNote(9, 2, 0, 100), MakeNote(0, 3, 0, 100)},
         121,
         38,
         38,
         121},
        {"rests and a marker only", {MakeRest(100), MakeMarkerEntry('1')}, 0, 0, 60, 60},
        {"a marker alone, no time at all", {MakeMarkerEntry('1')}, 0, 0, 60, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const muz::Tune t = muztest::MakeTune(c.tune);
        const muz::Picture p =
            muz::DrawPianoRoll(t, muz::BuildTimeline(t, 0, static_cast<uint32_t>(c.tune.size())));
        const int top = c.high + 2;
        ASSERT_EQ(p.height, static_cast<uint32_t>(14 + (top - (c.low - 2) + 1) * 5 + 16));
        auto y_of = [&](int key) { return static_cast<uint32_t>(14 + (top - key) * 5 + 1); };
        if (c.first) {
            // 200 ms across the narrowest plot, 200 pixels: a pixel a millisecond.
            EXPECT_EQ(At(p, 34 + 10, y_of(c.first)), sound);
            EXPECT_EQ(At(p, 34 + 110, y_of(c.second)), sound);
        } else {
            EXPECT_EQ(At(p, 100, y_of(60) + 3), c_line);  // the line under C3
        }
    }
}

// A tune of one millisecond fills the plot, whose narrowest is 200 pixels.
TEST(PianoRoll, ATuneOfOneMillisecondFillsThePlot) {
    const muz::Tune t = muztest::MakeTune({MakeNote(3, 1, 0, 1)});
    const muz::Picture p = muz::DrawPianoRoll(t, muz::BuildTimeline(t, 0, 0));
    ASSERT_EQ(p.width, 34u + 200 + 4);
    const uint32_t y = 14 + 2 * 5 + 1;
    EXPECT_EQ(At(p, 34, y), (Rgb{32, 84, 170}));
    EXPECT_EQ(At(p, 34 + 198, y), (Rgb{32, 84, 170}));
    EXPECT_EQ(At(p, 34 + 199, y), (Rgb{170, 196, 235}));  // the entry's last pixel
}

TEST(PianoRoll, ThePictureInTheDocsIsWhatTheToolDraws) {
    const char* source = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string root = source;
    muz::Tune t;
    std::string error;
    ASSERT_TRUE(muz::ReadMuzFile(root + "/tools/muz/tests/fixtures/ODE.MUZ", t, error)) << error;
    const muz::Picture drawn =
        muz::DrawPianoRoll(t, muz::BuildTimeline(t, 0, static_cast<uint32_t>(t.entries.size())));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (root + "/docs/muz-roll.png").c_str()))
        << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(image.width, drawn.width);
    EXPECT_EQ(image.height, drawn.height);
    EXPECT_TRUE(pixels == drawn.rgb) << "docs/muz-roll.png is out of date: muz roll "
                                        "tools/muz/tests/fixtures/ODE.MUZ docs/muz-roll.png";
}

}  // namespace
