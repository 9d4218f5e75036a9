/*
 * Puts the fields of an already read picture into a listing, one formatted line after another
 * appended to a single string. It neither parses nor prints, so the caller must have filled the
 * picture with ReadGx2Header or DecodeGx2 and must write the text itself. The command-line tests
 * search for pieces of this wording, so a changed phrase or spacing can break them.
 */
#include "gx2_info.h"

#include <cstdio>

namespace gx2 {

namespace {

// Holds at most 255 characters; snprintf cuts a longer line and still ends it with a null. The
// arguments go through C varargs, so a std::string has to be passed as c_str().
std::string Format(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Also names ids that the encoder refuses, such as 6 and 15, because the id comes from the file
// being described.
const char* ScreenName(int mode_id) {
    switch (mode_id) {
        case 4: return "CGA 640x200 two colours, kept as 320x200 in four greys";
        case 5: return "MCGA 640x480 two colours";
        case 6: return "720x350 two colours";
        case 7: return "AT&T 640x400 two colours";
        case 8: return "Hercules 720x348";
        case 9: return "EGA 640x350 two colours, four greys";
        case 10: return "320x200 16 colours";
        case 11: return "EGA 640x200 16 colours";
        case 12: return "640x350 four colours";
        case 13: return "EGA 640x350 16 colours";
        case 14: return "VGA 640x480 16 colours";
        case 15: return "320x200 256 colours";
        case 16: return "640x400 8 colours";
        default: return "unknown mode";
    }
}

const char* KindName(int kind) {
    switch (kind) {
        case 0: return "monochrome";
        case 1: return "CGA";
        case 2: return "table";
        default: return "unknown";
    }
}

}  // namespace

// Needs data_offset to be no larger than file_size, as the packed byte count is their unsigned
// difference.
std::string DescribePicture(const Gx2Picture& p, std::size_t file_size) {
    std::string s;
    s += Format("File: %zu bytes\n", file_size);
    s += Format("Header: GX2 version %d, header length %d, %d %s, %d x %d pixels, ratio %d:%d\n",
                p.version, p.header_length, p.bits,
                p.planar ? (p.bits == 1 ? "plane" : "planes")
                         : (p.bits == 1 ? "bit per pixel" : "bits per pixel"),
                p.width, p.height, p.ratio_x, p.ratio_y);
    // Three cases: no block, a block without the expected signature or length, whose mode fields
    // are left out, and a full one.
    if (p.block_length == 0) {
        s += "Mode block: none\n";
    } else if (!p.zent_block) {
        s += Format("Mode block: %d bytes of an unknown kind\n", p.block_length);
    } else {
        s += Format(
            "Mode block: %d bytes, video mode id %d (%s), CGA background %d, "
            "CGA palette %d, tag \"%s\", palette kind %d (%s)",
            p.block_length, p.mode_id, ScreenName(p.mode_id), p.cga_background, p.cga_palette,
            p.tag.c_str(), p.palette_kind, KindName(p.palette_kind));
        // The display page is optional, so the line break is added after it.
        if (p.has_display_page) s += Format(", display page %d", p.display_page);
        s += "\n";
    }
    s += Format("Image flags: 0x%02X: %s, palette form %d (red, green, blue entries)\n",
                p.image_flags, p.planar ? "planar" : "packed", p.palette_form);
    s += Format("Palette: %zu entries\n", p.palette.size());
    for (std::size_t i = 0; i < p.palette.size(); ++i) {
        // The index is padded to two places, which gives entry 7 an extra leading space and keeps
        // the colours in one column.
        s += Format("  %2zu  %02X%02X%02X\n", i, p.palette[i].r, p.palette[i].g, p.palette[i].b);
    }
    s += Format("Image data: %zu packed bytes at offset %zu, %d coded rows of %d bytes\n",
                file_size - p.data_offset, p.data_offset, p.row_count, p.row_length);
    return s;
}

}  // namespace gx2
