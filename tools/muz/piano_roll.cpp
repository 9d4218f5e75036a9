/*
 * Draws a tune as a piano roll in memory and saves such a picture as a PNG. DrawPianoRoll goes
 * over the timeline's spans three times: to find the key range that sets the height, to paint
 * rests and notes, and to lay the markers on top. Each span's index picks an entry unchecked, so
 * the timeline must belong to the same tune. Canvas writes straight into the Picture's RGB rows,
 * which WritePng hands to libpng as they are.
 */
#include "tools/muz/piano_roll.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/output_file.h"
#include "tools/muz/midi_out.h"
#include "tools/muz/muz_tune.h"
#include "tune/core/tone.h"

namespace muz {

namespace {

// kMaxPlotPx leaves out the margins: the widest picture is 34 + 3000 + 4 = 3038 pixels.
constexpr uint32_t kLeft = 34, kTop = 14, kBottom = 16, kRowPx = 5, kMaxPlotPx = 3000;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kBack{250, 250, 247}, kBlackKeyRow{236, 236, 232}, kCLine{200, 200, 195},
    kEntry{170, 196, 235}, kSound{32, 84, 170}, kRest{150, 150, 150}, kMarker{205, 30, 30},
    kText{40, 40, 40};

// 3x5 glyphs for the labels: digits, the note letters and '#'.
const char* Glyph(char c) {
    switch (c) {
        case '0': return "111101101101111";
        case '1': return "010110010010111";
        case '2': return "111001111100111";
        case '3': return "111001111001111";
        case '4': return "101101111001001";
        case '5': return "111100111001111";
        case '6': return "111100111101111";
        case '7': return "111001010010010";
        case '8': return "111101111101111";
        case '9': return "111101111001111";
        case 'C': return "111100100100111";
        default: return nullptr;
    }
}

struct Canvas {
    Picture& p;
    // Clips to the picture, so Fill and Text may run over an edge without writing outside the
    // buffer.
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= static_cast<int>(p.width) || y >= static_cast<int>(p.height))
            return;
        uint8_t* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        px[0] = c.r, px[1] = c.g, px[2] = c.b;
    }
    // x1 and y1 are exclusive; an empty or reversed range paints nothing.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, c);
    }
    void Text(int x, int y, const std::string& s, Rgb c) {
        for (char ch : s) {
            const char* g = Glyph(ch);
            // Glyph cells run row by row: i = 7 is column 1, row 2. A character without a glyph
            // leaves a blank of the same width.
            if (g != nullptr)
                for (int i = 0; i < 15; ++i)
                    if (g[i] == '1') Put(x + i % 3, y + i / 3, c);
            x += 4;
        }
    }
};

}  // namespace

Picture DrawPianoRoll(const Tune& t, const Timeline& tl) {
    // The bounds start crossed, so low > high afterwards means that no note was found.
    int low = 127, high = 0;
    for (const EntrySpan& s : tl.spans) {
        const tune::MuzNote& e = t.entries[s.index];
        const int pitch = tune::Pitch(e);
        if (pitch < 1 || pitch > 12 || tune::IsMarkerEntry(e)) continue;
        // The octave clamp must match the one used when notes are painted, or a note could land
        // outside the rows counted here.
        const int key = MidiKey(pitch, std::clamp<int>(e.octave, 1, 8));
        low = std::min(low, key);
        high = std::max(high, key);
    }
    // Without notes the roll centres on key 12 * 3 + 1 + 23 = 60, and the margin of two makes it
    // five rows, 58 to 62.
    if (low > high) low = high = MidiKey(1, 3);
    low = std::max(0, low - 2);
    high = high + 2;
    const uint32_t rows = static_cast<uint32_t>(high - low + 1);
    // Wide enough to see 10 ms steps on short tunes, never wider than the cap.
    const uint64_t span_ms = std::max<uint64_t>(tl.end_ms, 1);
    // One pixel per 10 ms between the limits: 5000 ms gives 500 pixels. Beyond 30 seconds the
    // width stays at 3000 and each pixel covers more time.
    const uint32_t plot =
        static_cast<uint32_t>(std::clamp<uint64_t>(span_ms / 10, 200, kMaxPlotPx));
    Picture p;
    p.width = kLeft + plot + 4;
    p.height = kTop + rows * kRowPx + kBottom;
    p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
    Canvas c{p};
    c.Fill(0, 0, p.width, p.height, kBack);
    // The product is taken in 64 bits before dividing, which keeps the rounding to the last step.
    auto x_of = [&](uint64_t ms) { return static_cast<int>(kLeft + ms * plot / span_ms); };
    auto y_of = [&](int key) { return static_cast<int>(kTop + (high - key) * kRowPx); };
    for (int key = low; key <= high; ++key) {
        const int semitone = key % 12;
        const bool black =
            semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
        if (black) c.Fill(kLeft, y_of(key), p.width, y_of(key) + kRowPx, kBlackKeyRow);
        if (semitone == 0) {
            c.Fill(kLeft, y_of(key) + kRowPx - 1, p.width, y_of(key) + kRowPx, kCLine);
            // Undoes MidiKey for pitch 1: key 60 gives 60 / 12 - 2 = 3.
            c.Text(4, y_of(key), "C" + std::to_string(key / 12 - 2), kText);  // editor octaves
        }
    }
    const int rest_y = static_cast<int>(kTop + rows * kRowPx + 5);
    for (const EntrySpan& s : tl.spans) {
        const tune::MuzNote& e = t.entries[s.index];
        const int pitch = tune::Pitch(e);
        if (tune::IsMarkerEntry(e)) continue;
        // Even an entry of no length gets one pixel, so it stays visible.
        const int x0 = x_of(s.start_ms), x1 = std::max(x_of(s.end_ms), x0 + 1);
        if (tune::IsRest(e)) {
            c.Fill(x0, rest_y, x1 - (x1 - x0 > 2 ? 1 : 0), rest_y + 4, kRest);
        } else if (pitch >= 1 && pitch <= 12) {
            const int y = y_of(MidiKey(pitch, std::clamp<int>(e.octave, 1, 8)));
            c.Fill(x0, y, x1, y + kRowPx - 1, kEntry);
            const tune::StaccatoParts parts =
                tune::StaccatoSplit(tune::Staccato(e), static_cast<int16_t>(e.duration));
            // At least one dark pixel is drawn even when the staccato leaves no sounding time. For
            // an entry from x = 100 to 110 that sounds throughout, the dark part stops at 109.
            const int xs = std::max(x_of(s.start_ms + parts.sound_ms), x0 + 1);
            // A pixel of the entry's light shade is left at its end, so
            // repeated notes stay apart.
            c.Fill(x0, y, std::max(x0 + 1, std::min(xs, x1 - (x1 - x0 > 2 ? 1 : 0))),
                   y + kRowPx - 1, kSound);
        }
    }
    // A separate pass after the notes, so that no later note paints over a marker line.
    for (const EntrySpan& s : tl.spans) {
        const tune::MuzNote& e = t.entries[s.index];
        if (!tune::IsMarkerEntry(e)) continue;
        const int x = x_of(s.start_ms);
        c.Fill(x, kTop - 2, x + 1, p.height - kBottom + 2, kMarker);
        c.Text(x + 2, 3, std::string(1, static_cast<char>(e.octave)), kMarker);
    }
    return p;
}

bool WritePng(const Picture& pic, const std::string& path, std::string& error,
              const std::vector<std::string>& inputs) {
    png_image image{};
    // libpng checks this field and refuses the image if it does not match its own version.
    image.version = PNG_IMAGE_VERSION;
    image.width = pic.width;
    image.height = pic.height;
    image.format = PNG_FORMAT_RGB;
    // Through the host's stream: libpng's own file writer removes whatever
    // the name is when the writing fails, a device or a link to one included.
    host::OutputFile out;
    if (!host::BeginOutput(path, out, error, inputs)) return false;
    std::FILE* f = host::OutputStream(out);
    // The stride of 0 tells libpng that the rows are packed without padding, as Canvas lays them
    // out.
    if (f == nullptr || png_image_write_to_stdio(&image, f, 0, pic.rgb.data(), 0, nullptr) == 0) {
        // The null test must precede ferror. The text is built before the clean-up calls, which
        // could change errno.
        error =
            "cannot write " + path + ": " +
            (f == nullptr || std::ferror(f) ? std::string(std::strerror(errno)) : image.message);
        png_image_free(&image);
        host::AbandonOutput(out);
        return false;
    }
    return host::FinishOutput(out, error);
}

}  // namespace muz
