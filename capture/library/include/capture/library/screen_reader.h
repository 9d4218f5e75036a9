// Reads a screen out of adapter memory one byte at a time, in file order:
// packed screens row by row through their bank interleave, planar screens
// plane after plane with one register set-up per plane.
#pragma once

#include <cstdint>

#include "capture/library/screen_modes.h"

namespace capture {

// Before reading: the BIOS mode request for id 9 (mode 0x0F keeping memory,
// which puts the adapter into the EGA monochrome layout without clearing the
// picture). Returns nothing; the display page comes from ActiveDisplayPage.
void PrepareAdapterMode(int mode_id);
// The active display page that the video BIOS reports.
uint8_t ActiveDisplayPage();

struct ReadingState {
    ScreenDescription screen;
    uint32_t offset = 0;      // in the memory segment
    uint32_t bytes_left = 0;  // in the current line (packed) or plane (planar)
    int row = 0;              // packed: the current image row
    int plane = 0;            // planar: the current plane
    bool done = true;
};
ReadingState& Reading();
void ResetReading();

// Sets up for the first byte (planar: selects plane 0 on the adapter).
void BeginReading(const ScreenDescription& screen);
// The next screen byte; after the last one, 0.
uint8_t ReadNextByte();

}  // namespace capture
