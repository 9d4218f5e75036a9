/*
 * Models the adapter as one global object that memory, port and BIOS calls read and change. The
 * port calls select registers, and those registers steer A000 traffic: the map mask chooses the
 * planes written, the read map select the plane read. B000 and B800 bypass them and share one
 * window. Fill checks a picture against its LayoutFor entry, sets the mode, which clears memory
 * and restores the registers, and then writes the pixels through the same WriteMemory and
 * WritePort calls. The mode change has to come first, since it would wipe the picture.
 */
#include "platform/vga/vga.h"

namespace vga {

namespace {

// Its registers start at zero, so A000 writes reach no plane until Reset, SetMode or a port write
// opens the map mask.
Adapter g_adapter;

// Shared by Reset and SetMode so both leave the same registers. The map mask 0x0F opens all four
// planes.
void DefaultRegisters(Adapter& a) {
    a.sequencer.fill(0);
    a.graphics.fill(0);
    a.sequencer[kMapMaskRegister] = 0x0F;
    a.graphics[kReadMapSelectRegister] = 0;
    a.sequencer_index = 0;
    a.graphics_index = 0;
}

// Offset of a B000/B800 address inside the B0000-BFFFF window, or -1.
long MonoWindowOffset(uint16_t segment, uint16_t offset) {
    if (segment == kSegmentB000) return offset;
    // The window ends at BFFFF, so B800 covers just its upper 0x8000 bytes: offset 0x7FFF maps to
    // 0xFFFF, the last byte, and 0x8000 is already outside. The result is a long so that -1 cannot
    // be mistaken for an offset.
    if (segment == kSegmentB800) return offset < 0x8000 ? 0x8000 + long{offset} : -1;
    return -1;
}

}  // namespace

Adapter& State() {
    return g_adapter;
}

// Unlike SetMode, this also empties the port log and the read counter, so counts begin afresh.
void Reset() {
    for (auto& plane : g_adapter.planes) plane.fill(0);
    g_adapter.mono_window.fill(0);
    DefaultRegisters(g_adapter);
    g_adapter.bios_mode = 3;
    g_adapter.display_page = 0;
    g_adapter.port_log.clear();
    g_adapter.memory_reads = 0;
}

uint8_t ReadMemory(uint16_t segment, uint16_t offset) {
    // Counted before the segment is examined, so reads answered with 0xFF are included.
    ++g_adapter.memory_reads;
    if (segment == kSegmentA000) {
        // The register can hold any byte written to its port; the mask of 3 keeps the plane index
        // within the four planes.
        return g_adapter.planes[g_adapter.graphics[kReadMapSelectRegister] & 3][offset];
    }
    const long at = MonoWindowOffset(segment, offset);
    return at < 0 ? 0xFF : g_adapter.mono_window[static_cast<std::size_t>(at)];
}

void WriteMemory(uint16_t segment, uint16_t offset, uint8_t value) {
    if (segment == kSegmentA000) {
        const uint8_t mask = g_adapter.sequencer[kMapMaskRegister];
        for (int p = 0; p < kPlanes; ++p) {
            // Mask 0x05 stores the byte in planes 0 and 2 and leaves planes 1 and 3 as they were.
            if (mask & (1 << p)) g_adapter.planes[p][offset] = value;
        }
        return;
    }
    const long at = MonoWindowOffset(segment, offset);
    if (at >= 0) g_adapter.mono_window[static_cast<std::size_t>(at)] = value;
}

void WritePort(uint16_t port, uint8_t value) {
    // Logged before the port is decoded, so writes to ports without a modelled register are
    // recorded as well.
    g_adapter.port_log.push_back({port, value});
    switch (port) {
        // The masks here and at the graphics index match the array sizes, 8 and 16, so a later
        // data access stays in bounds. Index 0x0A, for instance, selects sequencer register 2.
        case kSequencerIndex: g_adapter.sequencer_index = value & 7; break;
        case kSequencerData: g_adapter.sequencer[g_adapter.sequencer_index] = value; break;
        case kGraphicsIndex: g_adapter.graphics_index = value & 15; break;
        case kGraphicsData: g_adapter.graphics[g_adapter.graphics_index] = value; break;
        default: break;  // no other register is modelled
    }
}

uint8_t ReadPort(uint16_t port) {
    switch (port) {
        case kSequencerIndex: return g_adapter.sequencer_index;
        case kSequencerData: return g_adapter.sequencer[g_adapter.sequencer_index];
        case kGraphicsIndex: return g_adapter.graphics_index;
        case kGraphicsData: return g_adapter.graphics[g_adapter.graphics_index];
        default: return 0xFF;
    }
}

void SetMode(uint8_t mode) {
    if ((mode & kKeepMemory) == 0) {
        for (auto& plane : g_adapter.planes) plane.fill(0);
        g_adapter.mono_window.fill(0);
    }
    // The keep-memory flag is stripped, so 0x8F is stored as mode 0x0F.
    g_adapter.bios_mode = mode & 0x7F;
    g_adapter.display_page = 0;
    DefaultRegisters(g_adapter);
}

VideoState GetState() {
    VideoState s;
    s.mode = g_adapter.bios_mode;
    // The listed modes have 40 text columns; any other number, known or not, reports 80.
    switch (s.mode) {
        case 0:
        case 1:
        case 4:
        case 5:
        case 0x0D:
        case 0x13: s.columns = 40; break;
        default: s.columns = 80; break;
    }
    s.display_page = g_adapter.display_page;
    return s;
}

void SelectPage(uint8_t page) {
    g_adapter.display_page = page;
}

bool LayoutFor(int mode_id, ScreenLayout& l) {
    // Cleared first, so an unknown id returns false with a default layout that carries only the
    // id. The entries below are positional and must follow the field order of ScreenLayout.
    l = ScreenLayout{};
    l.mode_id = mode_id;
    switch (mode_id) {
        case 4:  // CGA 640x200 two colours, seen as 320x200 of 2-bit pixels
            l = {4, 320, 200, 4, 2, 80, kSegmentB800, Layout::kPacked, 2, 0x06, {}};
            return true;
        case 5:  // MCGA 640x480 two colours
            l = {5, 640, 480, 2, 1, 80, kSegmentA000, Layout::kPacked, 1, 0x11, {}};
            return true;
        case 7:  // AT&T 640x400
            l = {7, 640, 400, 2, 1, 80, kSegmentB800, Layout::kPacked, 4, 0x40, {}};
            return true;
        case 8:  // Hercules: entered through its own ports; the BIOS still says 7
            l = {8, 720, 348, 2, 1, 90, kSegmentB000, Layout::kPacked, 4, 0x07, {}};
            return true;
        case 9:  // EGA monochrome graphics: maps 0/1 and 2/3 as pairs
            // Picture bit 0 goes to planes 0 and 1 together through mask 0x03, and bit 1 to planes
            // 2 and 3 through 0x0C.
            l = {9, 640, 350, 4, 2, 80, kSegmentA000, Layout::kPlanar, 1, 0x0F, {0x03, 0x0C, 0, 0}};
            return true;
        case 11:
            l = {11, 640, 200, 16, 4, 80, kSegmentA000, Layout::kPlanar, 1, 0x0E, {1, 2, 4, 8}};
            return true;
        case 13:
            l = {13, 640, 350, 16, 4, 80, kSegmentA000, Layout::kPlanar, 1, 0x10, {1, 2, 4, 8}};
            return true;
        case 14:
            l = {14, 640, 480, 16, 4, 80, kSegmentA000, Layout::kPlanar, 1, 0x12, {1, 2, 4, 8}};
            return true;
        default: return false;
    }
}

namespace {

void FillPacked(const ScreenLayout& l, const uint8_t* pixels) {
    const int per_byte = 8 / l.bits;
    for (int y = 0; y < l.height; ++y) {
        const int row_start = (y % l.banks) * 0x2000 + (y / l.banks) * l.bytes_per_line;
        const uint8_t* row = pixels + static_cast<std::size_t>(y) * l.width;
        for (int bx = 0; bx < l.bytes_per_line; ++bx) {
            uint8_t byte = 0;
            for (int k = 0; k < per_byte; ++k) {
                const int x = bx * per_byte + k;
                // Pixels past the picture's width, should a line have room for them, become zero
                // instead of reading into the next row.
                const uint8_t v = x < l.width ? row[x] : 0;
                // The first pixel takes the highest bits: 2-bit pixels shift by 6, 4, 2 and 0.
                byte = static_cast<uint8_t>(byte | (v << (8 - l.bits * (k + 1))));
            }
            // For a packed screen at A000 the map mask SetMode left open copies the byte into all
            // planes, so any read map shows the picture.
            WriteMemory(l.segment, static_cast<uint16_t>(row_start + bx), byte);
        }
    }
}

void FillPlanar(const ScreenLayout& l, const uint8_t* pixels) {
    // One pass per picture bit with only its planes enabled. A 16-colour pixel of value 6 sets its
    // bit in planes 1 and 2 and clears it in 0 and 3. The mask changes go through WritePort and so
    // appear in the port log.
    for (int bit = 0; bit < l.bits; ++bit) {
        WritePort(kSequencerIndex, kMapMaskRegister);
        WritePort(kSequencerData, l.plane_masks[bit]);
        for (int y = 0; y < l.height; ++y) {
            const uint8_t* row = pixels + static_cast<std::size_t>(y) * l.width;
            for (int bx = 0; bx < l.bytes_per_line; ++bx) {
                uint8_t byte = 0;
                for (int k = 0; k < 8; ++k) {
                    const int x = bx * 8 + k;
                    if (x < l.width && (row[x] >> bit) & 1) byte |= static_cast<uint8_t>(0x80 >> k);
                }
                WriteMemory(l.segment, static_cast<uint16_t>(y * l.bytes_per_line + bx), byte);
            }
        }
    }
    // A driver leaves every plane writable.
    WritePort(kSequencerIndex, kMapMaskRegister);
    WritePort(kSequencerData, 0x0F);
}

}  // namespace

// Every check precedes the mode change, so a refused picture leaves the adapter as it was. On
// success error is not touched.
bool Fill(int mode_id, const uint8_t* pixels, int width, int height, std::string& error) {
    ScreenLayout l;
    if (!LayoutFor(mode_id, l)) {
        error = "no screen layout for video mode id " + std::to_string(mode_id);
        return false;
    }
    // This must come before the pixel scan, which takes the number of bytes to read from width and
    // height.
    if (width != l.width || height != l.height) {
        error = "mode " + std::to_string(mode_id) + " needs a picture of " +
                std::to_string(l.width) + "x" + std::to_string(l.height) + ", not " +
                std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i] >= l.colours) {
            // The scan stops at the first bad value and turns its index into column and row: 1285
            // at width 640 is (5,2).
            error = "pixel value " + std::to_string(pixels[i]) + " at (" +
                    std::to_string(i % width) + "," + std::to_string(i / width) +
                    ") is beyond the " + std::to_string(l.colours) + " colours of mode " +
                    std::to_string(mode_id);
            return false;
        }
    }
    // The layouts' modes have bit 7 clear, so memory is zeroed and bytes the picture does not
    // cover stay zero.
    SetMode(l.bios_mode);
    if (l.layout == Layout::kPacked) {
        FillPacked(l, pixels);
    } else {
        FillPlanar(l, pixels);
    }
    return true;
}

}  // namespace vga
