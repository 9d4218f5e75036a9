// The display adapter the capture library reads: adapter memory at the
// segments A000 (four 64 KB planes behind the sequencer map mask and the
// graphics controller read map select), B000 and B800 (one 64 KB window
// B0000-BFFFF, so B800:0000 is B000:8000), the sequencer and graphics
// controller ports, and the two video BIOS services the library asks for.
// The model is pure state: backends and tests put a picture in with Fill.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vga {

constexpr uint16_t kSegmentA000 = 0xA000;
constexpr uint16_t kSegmentB000 = 0xB000;
constexpr uint16_t kSegmentB800 = 0xB800;

// Register ports.
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
// Register indexes behind them.
constexpr uint8_t kMapMaskRegister = 2;        // sequencer
constexpr uint8_t kReadMapSelectRegister = 4;  // graphics controller

// Video BIOS set-mode flag: keep the adapter memory as it is.
constexpr uint8_t kKeepMemory = 0x80;

constexpr std::size_t kPlaneSize = 0x10000;
constexpr int kPlanes = 4;
constexpr std::size_t kMonoWindowSize = 0x10000;

struct PortWrite {
    uint16_t port;
    uint8_t value;
};

// Everything the adapter holds; one instance (Reset for tests).
struct Adapter {
    std::array<std::array<uint8_t, kPlaneSize>, kPlanes> planes{};
    std::array<uint8_t, kMonoWindowSize> mono_window{};  // B0000-BFFFF
    uint8_t sequencer_index = 0;
    uint8_t graphics_index = 0;
    std::array<uint8_t, 8> sequencer{};  // sequencer[2] is the map mask
    std::array<uint8_t, 16> graphics{};  // graphics[4] is the read map select
    uint8_t bios_mode = 3;
    uint8_t display_page = 0;
    // What the capture did, for tests: every port write, and the number of
    // memory reads.
    std::vector<PortWrite> port_log;
    uint64_t memory_reads = 0;
};

Adapter& State();
// Power-on state: colour text mode 3, page 0, memory zero, registers at BIOS
// defaults (map mask 0x0F, read map 0), empty logs.
void Reset();

// ---- what the capture library uses ------------------------------------------

// One byte of adapter memory. A000 reads the plane the read map select
// names; B000 and B800 read the mono/colour window; anything else reads 0xFF
// (nothing answers there).
uint8_t ReadMemory(uint16_t segment, uint16_t offset);
void WritePort(uint16_t port, uint8_t value);
// Video BIOS 00h: set mode (bit 7 = keep memory). Registers go back to the
// BIOS defaults and the display page to 0; without bit 7 memory is cleared.
void SetMode(uint8_t mode);

struct VideoState {
    uint8_t mode = 0;
    uint8_t columns = 0;
    uint8_t display_page = 0;
};
// Video BIOS 0Fh: current mode, text columns and active display page.
VideoState GetState();

// ---- for backends and tests ----------------------------------------------

// A000 writes go to every plane the map mask enables; B000/B800 writes go
// straight to the window; other segments ignore writes.
void WriteMemory(uint16_t segment, uint16_t offset, uint8_t value);
uint8_t ReadPort(uint16_t port);
// Video BIOS 05h: select the active display page.
void SelectPage(uint8_t page);

// How a video mode id's screen lies in adapter memory.
enum class Layout : uint8_t { kPacked, kPlanar };
struct ScreenLayout {
    int mode_id = 0;
    int width = 0;  // in picture pixels
    int height = 0;
    int colours = 0;
    int bits = 0;  // bits per pixel (packed) or planes (planar)
    int bytes_per_line = 0;
    uint16_t segment = 0;
    Layout layout = Layout::kPacked;
    int banks = 1;                         // packed: interleave of 0x2000-byte banks
    uint8_t bios_mode = 0;                 // the mode the display driver runs the adapter in
    std::array<uint8_t, 4> plane_masks{};  // planar: map mask for each picture bit
};
// The layouts of the screens a capture can read (ids 4, 5, 7, 8, 9, 11, 13
// and 14); false for any other id.
bool LayoutFor(int mode_id, ScreenLayout& layout);

// Puts a picture on the screen as the display driver would have drawn it:
// sets the adapter's mode, then places each pixel value (0 to colours - 1,
// row-major, width x height) as the adapter holds it: packed pixels most
// significant first, in 1, 2 or 4 banks; or one bit per plane. False with a
// reason for an unknown id, a wrong size or a value out of range.
bool Fill(int mode_id, const uint8_t* pixels, int width, int height, std::string& error);

}  // namespace vga
