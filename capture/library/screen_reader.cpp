/*
 * Feeds a screen out of video memory one byte at a time, so the caller needs no screen buffer.
 * BeginReading sets the start position in the single shared state, and ReadNextByte moves it on
 * row by row, or plane by plane in planar modes, until done is set.
 */
#include "capture/library/screen_reader.h"

#include "platform/vga/vga.h"

namespace capture {

namespace {

ReadingState g_reading;

constexpr uint8_t kEgaMonochromeKeepingMemory = 0x8F;

// Offset of a row within the segment. Banks lie 0x2000 apart and hold every second or fourth row:
// with four banks and 90 bytes per line, row 5 is at 1 * 0x2000 + 1 * 90 = 8282.
uint32_t PackedRowStart(const ScreenDescription& s, int row) {
    switch (s.layout) {
        case MemoryLayout::kPacked2Banks:
            return static_cast<uint32_t>((row % 2) * 0x2000 + (row / 2) * s.bytes_per_line);
        case MemoryLayout::kPacked4Banks:
            return static_cast<uint32_t>((row % 4) * 0x2000 + (row / 4) * s.bytes_per_line);
        default: return static_cast<uint32_t>(row * s.bytes_per_line);
    }
}

// Points the adapter at plane p: the map mask for writes and the read map
// for reads, as the mode's layout pairs them.
void SelectPlane(const ScreenDescription& s, int p) {
    uint8_t mask;
    uint8_t map;
    if (s.layout == MemoryLayout::kPlanarMaps02) {
        mask = p == 0 ? 0x03 : 0x0C;
        map = p == 0 ? 0 : 2;
    } else {
        mask = static_cast<uint8_t>(1 << p);
        map = static_cast<uint8_t>(p);
    }
    // Each index write chooses the register that the next data write changes, so the pairs must
    // keep this order.
    vga::WritePort(vga::kSequencerIndex, vga::kMapMaskRegister);
    vga::WritePort(vga::kSequencerData, mask);
    vga::WritePort(vga::kGraphicsIndex, vga::kReadMapSelectRegister);
    vga::WritePort(vga::kGraphicsData, map);
}

}  // namespace

// The high bit of 0x8F keeps the mode change from clearing video memory, so the picture is still
// there to be read.
void PrepareAdapterMode(int mode_id) {
    if (mode_id == 9) vga::SetMode(kEgaMonochromeKeepingMemory);
}

uint8_t ActiveDisplayPage() {
    return vga::GetState().display_page;
}

ReadingState& Reading() {
    return g_reading;
}
void ResetReading() {
    g_reading = ReadingState{};
}

void BeginReading(const ScreenDescription& screen) {
    g_reading = ReadingState{};
    g_reading.screen = screen;
    g_reading.done = false;
    if (screen.planar) {
        g_reading.bytes_left = static_cast<uint32_t>(screen.plane_size);
        SelectPlane(screen, 0);
    } else {
        g_reading.bytes_left = static_cast<uint32_t>(screen.bytes_per_line);
        g_reading.offset = PackedRowStart(screen, 0);
    }
}

// A returned 0 may be picture data or the end. done turns true only on the call after the last
// byte, so the caller has to check it after a call, before using the result.
uint8_t ReadNextByte() {
    ReadingState& r = g_reading;
    if (r.done) return 0;
    if (r.bytes_left == 0) {
        // The line or plane ran out: move to the next one, if any.
        if (r.screen.planar) {
            if (++r.plane >= r.screen.bits) {
                r.done = true;
                return 0;
            }
            SelectPlane(r.screen, r.plane);
            r.offset = 0;
            r.bytes_left = static_cast<uint32_t>(r.screen.plane_size);
        } else {
            if (++r.row >= r.screen.height) {
                r.done = true;
                return 0;
            }
            r.offset = PackedRowStart(r.screen, r.row);
            r.bytes_left = static_cast<uint32_t>(r.screen.bytes_per_line);
        }
    }
    const uint8_t b = vga::ReadMemory(r.screen.segment, static_cast<uint16_t>(r.offset));
    ++r.offset;
    --r.bytes_left;
    return b;
}

}  // namespace capture
