/*
 * Turns a PSF console font file into a Font whose glyph rows can be indexed directly. LoadPsf
 * unpacks the file into memory and passes the bytes to ParsePsf, which recognises the version by
 * its magic bytes, checks the header and leaves the copying to TakeGlyphs. The checks run before
 * any glyph is copied, because Font::Row does no bounds checking of its own.
 */
#include "platform/backends/window/font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace window {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t kPsf1Has512 = 0x01;
constexpr std::size_t kPsf2HeaderSize = 32;
// A console font is a few KB; a bigger "font" is not one.
constexpr std::size_t kLargestFont = 1 << 22;
constexpr int kLargestGlyph = 64;

// Least significant byte first: 20 00 00 00 in hex gives 32. The caller makes sure that four bytes
// are there.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Expects font.width to be set already and `at` to lie within the bytes; otherwise the subtraction
// below would wrap round.
bool TakeGlyphs(const std::vector<uint8_t>& bytes, std::size_t at, uint32_t count,
                uint32_t glyph_bytes, Font& font, std::string& error) {
    // Row takes any 8-bit character, so with 256 glyphs no character can index past the end.
    if (count < 256) {
        error = "the font has " + std::to_string(count) + " glyphs, fewer than the PC's 256";
        return false;
    }
    // Count comes from the file, so the product is made in 64 bits, where it cannot overflow.
    const uint64_t size = static_cast<uint64_t>(count) * glyph_bytes;
    if (size > bytes.size() - at) {
        error = "the font file is cut short";
        return false;
    }
    font.glyphs = static_cast<int>(count);
    font.row_bytes = (font.width + 7) / 8;
    font.bits.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

}  // namespace

bool ParsePsf(const std::vector<uint8_t>& bytes, Font& font, std::string& error) {
    // A failure further on may leave width and height set, but the glyph bits stay empty.
    font = Font{};
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0) {
        const uint8_t mode = bytes[2];
        const int height = bytes[3];
        if (height == 0 || height > kLargestGlyph) {
            error = "the font's glyph height " + std::to_string(height) + " is out of range";
            return false;
        }
        font.width = 8;
        font.height = height;
        const uint32_t count = (mode & kPsf1Has512) ? 512 : 256;
        return TakeGlyphs(bytes, 4, count, static_cast<uint32_t>(height), font, error);
    }
    if (bytes.size() >= kPsf2HeaderSize && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
        const uint32_t header = Le32(bytes, 8);
        const uint32_t count = Le32(bytes, 16);
        const uint32_t glyph_bytes = Le32(bytes, 20);
        const uint32_t height = Le32(bytes, 24);
        const uint32_t width = Le32(bytes, 28);
        if (width == 0 || height == 0 || width > kLargestGlyph || height > kLargestGlyph) {
            error = "the font's glyph size " + std::to_string(width) + "x" +
                    std::to_string(height) + " is out of range";
            return false;
        }
        // Rows are padded to whole bytes: a 9x16 glyph takes 2 bytes a row, 32 in all. Checked
        // after the range, so the product stays small.
        if (glyph_bytes != height * ((width + 7) / 8)) {
            error = "the font's glyph size does not match its width and height";
            return false;
        }
        // The glyphs start where the header says it ends, so this also keeps the offset within the
        // file for TakeGlyphs.
        if (header < kPsf2HeaderSize || header > bytes.size()) {
            error = "the font's header size is wrong";
            return false;
        }
        font.width = static_cast<int>(width);
        font.height = static_cast<int>(height);
        return TakeGlyphs(bytes, header, count, glyph_bytes, font, error);
    }
    error = "not a PSF console font";
    return false;
}

bool LoadPsf(const std::string& path, Font& font, std::string& error) {
    // gzread reads a plain file as it stands too.
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        // gzopen can fail without setting errno; the message then falls back to "no such file".
        error = path + ": " + std::strerror(errno ? errno : ENOENT);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t piece[16384];
    for (;;) {
        const int n = gzread(f, piece, sizeof piece);
        if (n < 0) {
            int code = 0;
            // The message belongs to the open file, so it is copied before gzclose.
            error = path + ": " + gzerror(f, &code);
            gzclose(f);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), piece, piece + n);
        // Checked on the unpacked size after each piece, so a small archive that unpacks to a huge
        // one is dropped soon after 4 MB.
        if (bytes.size() > kLargestFont) {
            gzclose(f);
            error = path + ": too large for a console font";
            return false;
        }
    }
    gzclose(f);
    if (!ParsePsf(bytes, font, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace window
