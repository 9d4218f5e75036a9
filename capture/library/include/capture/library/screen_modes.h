// What the capture library knows about each screen mode, keyed by the video
// mode id that the front end hands over.
#pragma once

#include <cstdint>

namespace capture {

enum class MemoryLayout : uint8_t {
    kPackedLinear,
    kPacked2Banks,
    kPacked4Banks,
    kPlanar4,       // planes 0 to 3
    kPlanarMaps02,  // two planes, read from maps 0 and 2
    kThreeBlocks,   // three 32 KB blocks (not read)
};

struct ModeEntry {
    uint8_t mode_id;
    uint16_t width;
    uint16_t height;
    uint16_t colours;
    uint16_t bytes_per_line;
    uint16_t segment;
    MemoryLayout layout;
};

constexpr int kFirstModeId = 4;
constexpr int kLastModeId = 16;

// The row of a mode id, or nullptr for ids outside 4 to 16.
const ModeEntry* FindMode(int mode_id);

// Bits needed to write (colours - 1), at least 1.
int BitsForColours(int colours);

// The description the writer works from.
struct ScreenDescription {
    int mode_id = 0;
    int width = 0;
    int height = 0;
    int colours = 0;
    int bits = 0;  // bits per pixel (packed) or planes (planar)
    int bytes_per_line = 0;
    bool planar = false;
    uint16_t segment = 0;
    MemoryLayout layout = MemoryLayout::kPackedLinear;
    int plane_size = 0;  // height x bytes per line
};

// False for ids without a row.
bool DescribeScreen(int mode_id, ScreenDescription& out);

// True for the ids whose screens are read (4, 5, 7, 8, 9, 11, 13, 14); the
// other rows exist but nothing asks for them.
bool CanReadMode(int mode_id);

}  // namespace capture
