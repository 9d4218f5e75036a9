/*
 * Decodes a GX2 picture held in memory into one palette index per pixel, or gives a reason why it
 * cannot. ReadGx2Header checks the header and palette and leaves in data_offset the place where
 * the packed image begins; DecodeGx2 calls it first and then pulls bytes from there through an
 * Unpacker. Rows after the first are coded as changes to the row before, so they can only be
 * decoded in order. Bytes left over after the last row make the decoding fail.
 */
#include "gx2_decode.h"

#include <cstring>

#include "capture/library/gx2_format.h"

namespace gx2 {

namespace {

// Builds the little-endian word byte by byte, because header words also sit at odd offsets such as
// 7 and 9.
uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::string Hex2(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

// Unpacks the run-length stream one byte at a time.
struct Unpacker {
    // Invariant: at never passes size, so size - at cannot wrap. The counters outlive a call,
    // which lets a packet run on from a map into its row or from one row into the next.
    const uint8_t* data;
    std::size_t size;
    std::size_t at;
    int literal_left = 0;
    int run_left = 0;
    uint8_t run_byte = 0;
    std::string error;

    bool Next(uint8_t& b) {
        // No bounds check is needed here: the whole literal was checked against size when its
        // count byte was read.
        if (literal_left > 0) {
            --literal_left;
            b = data[at++];
            return true;
        }
        if (run_left > 0) {
            --run_left;
            b = run_byte;
            return true;
        }
        if (at >= size) {
            error = "the image data ends early";
            return false;
        }
        const std::size_t packet_at = at;
        const uint8_t count = data[at++];
        // Counts 1 to 127 announce that many literal bytes. Count 3 returns the first at once and
        // leaves literal_left at 2.
        if (count >= 1 && count <= 127) {
            if (size - at < count) {
                error = "literal packet at offset " + std::to_string(packet_at) + " needs " +
                        std::to_string(count) + " bytes but only " + std::to_string(size - at) +
                        " remain";
                return false;
            }
            literal_left = count - 1;
            b = data[at++];
            return true;
        }
        // The run length is the count less 0x80: 0x85 followed by 07 gives five bytes of 07, one
        // now and four from run_left. Counts 0 and 0x80 to 0x83 fall through to the error.
        if (count >= 0x84) {
            if (at >= size) {
                error = "run packet at offset " + std::to_string(packet_at) + " has no byte";
                return false;
            }
            run_byte = data[at++];
            run_left = count - 0x80 - 1;
            b = run_byte;
            return true;
        }
        error = "count byte " + Hex2(count) + " at offset " + std::to_string(packet_at) +
                " is not a packet";
        return false;
    }

    bool Exhausted() const { return literal_left == 0 && run_left == 0 && at == size; }
};

}  // namespace

bool ReadGx2Header(const uint8_t* data, std::size_t size, Gx2Picture& p, std::string& error) {
    using namespace capture;
    // Clears what an earlier picture left, above all the palette, which is appended to below.
    // After a failure p holds the fields read up to that point.
    p = Gx2Picture{};
    if (size < kHeaderSize) {
        error = "the file has " + std::to_string(size) + " bytes, fewer than the 16-byte header";
        return false;
    }
    if (std::memcmp(data, "GX2", 3) != 0) {
        error = "not a GX2 picture (no \"GX2\" signature)";
        return false;
    }
    p.version = data[3];
    p.header_length = Word(data + 4);
    p.bits = data[6];
    p.width = Word(data + 7);
    p.height = Word(data + 9);
    p.ratio_x = Word(data + 11);
    p.ratio_y = Word(data + 13);
    p.reserved = data[15];
    if (p.version != kGx2Version) {
        error = "version " + std::to_string(p.version) + " is not supported (only 1)";
        return false;
    }
    if (p.header_length < kHeaderSize) {
        error = "header length " + std::to_string(p.header_length) + " is below 16";
        return false;
    }
    // Covers the flags byte and the mode block before either is read, and keeps size - palette_at
    // from wrapping further down.
    if (p.header_length + kImageFlagsSize > size) {
        error = "the file ends inside the header (header length " +
                std::to_string(p.header_length) + ", file " + std::to_string(size) + " bytes)";
        return false;
    }

    // Whatever lies between the fixed 16 bytes and the image flags is the mode block. Its length
    // word counts itself, so a header length of 32 needs a block length of 16.
    const std::size_t block = p.header_length - kHeaderSize;
    if (block > 0) {
        if (block < 2) {
            error = "the mode block is 1 byte, too short for its length word";
            return false;
        }
        p.block_length = Word(data + kHeaderSize);
        if (p.block_length != block) {
            error = "the mode block says it has " + std::to_string(p.block_length) +
                    " bytes but the header leaves " + std::to_string(block);
            return false;
        }
        const uint8_t* m = data + kHeaderSize;
        // A block without this marker is no error: its length has been checked, its content is
        // ignored and zent_block stays unset.
        if (block >= kModeBlockShort && std::memcmp(m + 2, "ZENT", 4) == 0) {
            p.zent_block = true;
            p.mode_id = m[6];
            p.cga_background = m[7];
            p.cga_palette = m[8];
            p.tag.assign(reinterpret_cast<const char*>(m + 9), 6);
            p.palette_kind = m[15];
            if (block >= kModeBlockLong) {
                p.has_display_page = true;
                p.display_page = m[16];
            }
        }
    }

    p.image_flags = data[p.header_length];
    p.planar = (p.image_flags & kImagePlanar) != 0;
    p.palette_form = p.image_flags & kPaletteFormMask;
    if (p.palette_form != kPaletteFormRgb) {
        error = "palette form " + std::to_string(p.palette_form) +
                " is not supported (only form 2, as captures write)";
        return false;
    }
    // Packed pixels must fill a byte evenly, which rules out 3, 5, 6 and 7 bits; planar pictures
    // may have 1 to 8 planes.
    const bool packed_ok = p.bits == 1 || p.bits == 2 || p.bits == 4 || p.bits == 8;
    if (p.bits == 0 || p.bits > 8 || (!p.planar && !packed_ok)) {
        error =
            std::to_string(p.bits) + (p.planar ? " planes" : " bits per pixel") + " cannot be read";
        return false;
    }
    if (p.width == 0 || p.height == 0) {
        error = "the picture is " + std::to_string(p.width) + "x" + std::to_string(p.height);
        return false;
    }
    // Multiplied as size_t, since two 16-bit sides can give a product beyond a 32-bit int.
    if (static_cast<std::size_t>(p.width) * p.height > kMaxPixels) {
        error = "the picture is " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                ", too large to read";
        return false;
    }
    p.row_length = RowLength(p.palette_form, p.planar, p.bits, p.width);
    p.row_count = RowCount(p.planar, p.bits, p.height);
    if (p.row_length == 0) {
        error = "a planar row of " + std::to_string(p.width) + " pixels has no bytes";
        return false;
    }

    // One entry for each value the bits can form, so a decoded pixel always has a palette entry: 4
    // bits need 16 entries, 48 bytes.
    const std::size_t entries = std::size_t{1} << p.bits;
    const std::size_t palette_at = p.header_length + kImageFlagsSize;
    if (size - palette_at < entries * 3) {
        error = "the file ends inside the palette of " + std::to_string(entries) + " entries";
        return false;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const uint8_t* e = data + palette_at + i * 3;
        p.palette.push_back(capture::Rgb{e[0], e[1], e[2]});
    }
    p.data_offset = palette_at + entries * 3;
    return true;
}

bool DecodeGx2(const uint8_t* data, std::size_t size, Gx2Picture& p, std::string& error) {
    if (!ReadGx2Header(data, size, p, error)) return false;
    const std::size_t row_length = static_cast<std::size_t>(p.row_length);
    // One map bit per row byte, rounded up: a row of 81 bytes has a map of 11.
    const std::size_t map_length = (row_length + 7) / 8;
    // Kept across the loop, because a coded row replaces only some bytes of the one before it.
    std::vector<uint8_t> row(row_length);
    std::vector<uint8_t> map(map_length);
    // The pixels grow with the rows actually decoded, so a short file that
    // claims a huge picture costs little.
    p.pixels.clear();
    Unpacker u{data, size, p.data_offset};

    for (int r = 0; r < p.row_count; ++r) {
        auto fail = [&]() {
            error = u.error + " (in coded row " + std::to_string(r + 1) + " of " +
                    std::to_string(p.row_count) + ")";
            return false;
        };
        // The first row has no predecessor to differ from, so it comes whole and without a map.
        if (r == 0) {
            for (auto& b : row)
                if (!u.Next(b)) return fail();
        } else {
            for (auto& m : map)
                if (!u.Next(m)) return fail();
            // A set bit, highest first, takes a new byte from the stream; a clear one keeps the
            // byte above. Map byte 0xA0 replaces bytes 0 and 2 of its eight.
            for (std::size_t k = 0; k < row_length; ++k) {
                if ((map[k / 8] & (0x80 >> (k % 8))) && !u.Next(row[k])) return fail();
            }
        }
        // Put the row's bits into the pixels.
        const int y = p.planar ? r % p.height : r;
        // Only the first plane's rows add pixels, set to 0 so that later planes can OR their bits
        // in. This must precede data(), as growing may move the buffer.
        if (r < p.height) p.pixels.resize(static_cast<std::size_t>(r + 1) * p.width, 0);
        uint8_t* out = p.pixels.data() + static_cast<std::size_t>(y) * p.width;
        if (p.planar) {
            const int plane = r / p.height;
            // Should the row's bytes cover fewer pixels than the width, those beyond keep 0.
            const std::size_t n = std::min<std::size_t>(p.width, row_length * 8);
            for (std::size_t x = 0; x < n; ++x) {
                if ((row[x / 8] >> (7 - x % 8)) & 1) out[x] |= static_cast<uint8_t>(1 << plane);
            }
        } else {
            const int per = 8 / p.bits;
            const unsigned mask = (1u << p.bits) - 1;
            for (int x = 0; x < p.width; ++x) {
                // The leftmost pixel sits in the highest bits: with 2 bits, x = 5 is the second
                // pixel of byte 1, shifted down by 4.
                const int shift = 8 - p.bits * (x % per + 1);
                out[x] =
                    static_cast<uint8_t>((row[static_cast<std::size_t>(x / per)] >> shift) & mask);
            }
        }
    }
    if (!u.Exhausted()) {
        // An unfinished literal lands in the other branch, because its unread bytes still lie
        // between at and size and are counted there.
        if (u.run_left > 0) {
            error = "the last run packet goes " + std::to_string(u.run_left) +
                    (u.run_left == 1 ? " byte" : " bytes") + " past the last row";
        } else {
            error = "the image data goes on after the last row (" + std::to_string(size - u.at) +
                    " more bytes in the file)";
        }
        return false;
    }
    return true;
}

}  // namespace gx2
