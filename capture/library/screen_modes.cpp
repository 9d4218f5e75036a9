/*
 * Looks up the fixed facts about each video mode and turns them into the ScreenDescription that a
 * screen read works from. FindMode picks the table row, DescribeScreen adds the pixel depth and
 * plane size derived from it, and CanReadMode separately lists the modes a capture accepts.
 */
#include "capture/library/screen_modes.h"

namespace capture {

namespace {

using L = MemoryLayout;

// FindMode indexes this table by id, so the rows must stay in id order without gaps, from
// kFirstModeId to kLastModeId.
constexpr ModeEntry kModeTable[] = {
    {4, 320, 200, 4, 80, 0xB800, L::kPacked2Banks},
    {5, 640, 480, 2, 80, 0xA000, L::kPackedLinear},
    {6, 720, 350, 2, 90, 0xB800, L::kPackedLinear},
    {7, 640, 400, 2, 80, 0xB800, L::kPacked4Banks},
    {8, 720, 348, 2, 90, 0xB000, L::kPacked4Banks},
    {9, 640, 350, 4, 80, 0xA000, L::kPlanarMaps02},
    {10, 320, 200, 16, 40, 0xA000, L::kPlanar4},
    {11, 640, 200, 16, 80, 0xA000, L::kPlanar4},
    {12, 640, 350, 4, 80, 0xA000, L::kPlanarMaps02},
    {13, 640, 350, 16, 80, 0xA000, L::kPlanar4},
    {14, 640, 480, 16, 80, 0xA000, L::kPlanar4},
    {15, 320, 200, 256, 320, 0xA000, L::kPackedLinear},
    {16, 640, 400, 8, 80, 0xA000, L::kThreeBlocks},
};

}  // namespace

const ModeEntry* FindMode(int mode_id) {
    if (mode_id < kFirstModeId || mode_id > kLastModeId) return nullptr;
    return &kModeTable[mode_id - kFirstModeId];
}

// Smallest depth that covers the given number of colours, never below 1: 16 gives 4, and 5 would
// give 3.
int BitsForColours(int colours) {
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    return bits;
}

bool DescribeScreen(int mode_id, ScreenDescription& out) {
    const ModeEntry* m = FindMode(mode_id);
    if (m == nullptr) return false;
    out.mode_id = m->mode_id;
    out.width = m->width;
    out.height = m->height;
    out.colours = m->colours;
    out.bits = BitsForColours(m->colours);
    out.bytes_per_line = m->bytes_per_line;
    out.planar = mode_id >= 9 && mode_id != 15;
    out.segment = m->segment;
    out.layout = m->layout;
    // One plane's bytes in a planar mode, 480 * 80 = 38400 in mode 14; the whole picture in a
    // packed one.
    out.plane_size = m->height * m->bytes_per_line;
    return true;
}

bool CanReadMode(int mode_id) {
    switch (mode_id) {
        case 4:
        case 5:
        case 7:
        case 8:
        case 9:
        case 11:
        case 13:
        case 14: return true;
        default: return false;
    }
}

}  // namespace capture
