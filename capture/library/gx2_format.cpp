/*
 * Lays out the file's header and mode block byte by byte, so the format does not depend on the
 * compiler's padding or the machine's byte order, and works out the size and number of the image
 * rows.
 */
#include "capture/library/gx2_format.h"

#include <cstring>

namespace capture {

namespace {

// Low byte first: a width of 640, 0x0280, is stored as 80 02.
void PutWord(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void EncodeHeader(const Gx2Header& h, uint8_t out[kHeaderSize]) {
    std::memcpy(out, h.signature, 3);
    out[3] = h.version;
    PutWord(out + 4, h.header_length);
    out[6] = h.bits;
    PutWord(out + 7, h.width);
    PutWord(out + 9, h.height);
    PutWord(out + 11, h.ratio_x);
    PutWord(out + 13, h.ratio_y);
    out[15] = h.reserved;
}

std::size_t ModeBlockLength(uint8_t palette_kind) {
    return palette_kind == 0 ? kModeBlockShort : kModeBlockLong;
}

std::size_t EncodeModeBlock(const ModeBlock& m, uint8_t out[kModeBlockLong]) {
    PutWord(out, m.block_length);
    std::memcpy(out + 2, m.signature, 4);
    out[6] = m.mode_id;
    out[7] = m.cga_background;
    out[8] = m.cga_palette;
    std::memcpy(out + 9, m.tag, 6);
    out[15] = m.palette_kind;
    // Kind 0 ends before the display page, the same test as in ModeBlockLength, so the stored
    // length matches the bytes written.
    if (m.palette_kind == 0) return kModeBlockShort;
    out[16] = m.display_page;
    return kModeBlockLong;
}

int RowLength(uint8_t palette_form, bool planar, int bits, int width) {
    if (palette_form < kPaletteFormRgb) return width;
    if (planar) return width / 8;
    // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes.
    return (bits * width + 7) / 8;
}

int RowCount(bool planar, int bits, int height) {
    // Each plane has its own rows: 480 lines of 4 planes make 1920.
    return planar ? height * bits : height;
}

}  // namespace capture
