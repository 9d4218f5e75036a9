// A console font in PSF form (version 1 or 2, gzipped or not), as Debian's
// console-data ships the PC's VGA font: /usr/share/consolefonts/default8x16.
// Glyphs are in code page 437 order, one bit a pixel, rows padded to bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace window {

// The PC's own 8x16 VGA font, from the console-data package.
constexpr char kVgaFontPath[] = "/usr/share/consolefonts/default8x16.psf.gz";

struct Font {
    int width = 0;
    int height = 0;
    int glyphs = 0;
    int row_bytes = 0;          // (width + 7) / 8
    std::vector<uint8_t> bits;  // glyphs * height * row_bytes

    // Row y of glyph ch; bit 7 of the first byte is the leftmost pixel.
    const uint8_t* Row(uint8_t ch, int y) const {
        return &bits[(static_cast<std::size_t>(ch) * height + y) * row_bytes];
    }
};

// From the bytes of a PSF file (already unpacked). False with a reason for
// anything else, or a font of fewer than 256 glyphs.
bool ParsePsf(const std::vector<uint8_t>& bytes, Font& font, std::string& error);
// Reads and unpacks the file (gzip or plain), then ParsePsf.
bool LoadPsf(const std::string& path, Font& font, std::string& error);

}  // namespace window
