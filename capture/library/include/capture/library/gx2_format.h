// The GX2 picture file as the capture library writes it: the 16-byte
// header, the mode block naming the screen mode, two image flag bytes, the
// palette, then one run-length packed stream of rows coded against the row
// above. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

constexpr std::size_t kHeaderSize = 16;
constexpr uint8_t kGx2Version = 1;
constexpr uint16_t kRatioX = 4;
constexpr uint16_t kRatioY = 3;
constexpr std::size_t kModeBlockShort = 16;  // palette kind 0: no display page byte
constexpr std::size_t kModeBlockLong = 17;
constexpr std::size_t kImageFlagsSize = 2;
constexpr uint8_t kImagePlanar = 0x80;
constexpr uint8_t kPaletteFormMask = 0x0F;
constexpr uint8_t kPaletteFormRgb = 2;             // 2^bits entries of red, green, blue
constexpr std::size_t kPaletteFormFixedSize = 48;  // form 1

// Limits of the writer's working storage.
constexpr int kMaxRowLength = 1024;
constexpr int kMaxMapLength = 128;

struct Gx2Header {
    char signature[3] = {'G', 'X', '2'};
    uint8_t version = kGx2Version;
    uint16_t header_length = 0;  // 16 + mode block length: offset of the image flags
    uint8_t bits = 0;            // bits per pixel, or planes for planar layouts
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t ratio_x = kRatioX;
    uint16_t ratio_y = kRatioY;
    uint8_t reserved = 0;
};

struct ModeBlock {
    uint16_t block_length = 0;
    char signature[4] = {'Z', 'E', 'N', 'T'};
    uint8_t mode_id = 0;
    uint8_t cga_background = 0;
    uint8_t cga_palette = 0;
    char tag[6] = {'s', 'n', 'a', 'p', 'i', 't'};
    uint8_t palette_kind = 0;
    uint8_t display_page = 0;  // stored only when palette_kind is not 0
};

void EncodeHeader(const Gx2Header& h, uint8_t out[kHeaderSize]);
// Writes block_length bytes (16 or 17, from palette_kind) and returns the count.
std::size_t EncodeModeBlock(const ModeBlock& m, uint8_t out[kModeBlockLong]);
std::size_t ModeBlockLength(uint8_t palette_kind);

// Bytes per coded row and number of coded rows.
int RowLength(uint8_t palette_form, bool planar, int bits, int width);
int RowCount(bool planar, int bits, int height);
// (row length + 7) / 8.
inline int MapLength(int row_length) {
    return (row_length + 7) / 8;
}

}  // namespace capture
