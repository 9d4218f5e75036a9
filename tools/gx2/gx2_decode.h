// Reads GX2 pictures as the capture library writes them (palette form 2)
// back into pixel values. Every malformed or truncated input gives a reason
// in words; nothing is read past the end of the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/library/palette.h"

namespace gx2 {

// Pictures larger than this are refused rather than allocated.
constexpr std::size_t kMaxPixels = 16u * 1024 * 1024;

struct Gx2Picture {
    // Header.
    uint8_t version = 0;
    uint16_t header_length = 0;
    uint8_t bits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t ratio_x = 0;
    uint16_t ratio_y = 0;
    uint8_t reserved = 0;
    // Mode block (between the header and the image flags).
    uint16_t block_length = 0;
    bool zent_block = false;  // "ZENT" signature and at least 16 bytes
    uint8_t mode_id = 0;
    uint8_t cga_background = 0;
    uint8_t cga_palette = 0;
    std::string tag;
    uint8_t palette_kind = 0;
    bool has_display_page = false;
    uint8_t display_page = 0;
    // Image flags and palette.
    uint8_t image_flags = 0;
    bool planar = false;
    uint8_t palette_form = 0;
    std::vector<capture::Rgb> palette;
    // Image data.
    std::size_t data_offset = 0;
    int row_length = 0;
    int row_count = 0;
    std::vector<uint8_t> pixels;  // width x height palette indices, row-major
};

// Header, mode block, flags and palette; no pixels.
bool ReadGx2Header(const uint8_t* data, std::size_t size, Gx2Picture& out, std::string& error);
// The whole picture.
bool DecodeGx2(const uint8_t* data, std::size_t size, Gx2Picture& out, std::string& error);

}  // namespace gx2
