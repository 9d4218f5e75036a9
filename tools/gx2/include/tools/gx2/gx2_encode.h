// Turns a picture into the GX2 file that a capture of that screen would
// give: pixels matched to the palette the front end would choose, the
// emulated adapter filled for the mode, then the capture library's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/library/palette.h"

namespace gx2 {

struct EncodeOptions {
    int mode_id = 0;
    int windows = 3;  // Windows major version
    int colours = 0;  // display driver colours; 0 = the front end's usual one for the mode
};

// The modes the capture front end hands to the library.
bool FrontEndUsesMode(int mode_id);
// The driver colours the front end's display table pairs with a mode
// (for example 8 and 16 for mode 14, 8 only for mode 11, 2 for mode 5).
std::vector<int> DriverColours(int mode_id);
// Checks the options and fills in the default colours.
bool ResolveOptions(EncodeOptions& options, std::string& error);

// The palette the file will carry, as SETPALETTE and the palette build give it.
std::vector<capture::Rgb> PaletteFor(const EncodeOptions& options);

// Index of the nearest palette entry (squared distance; the lowest index wins ties).
uint8_t NearestEntry(const std::vector<capture::Rgb>& palette, uint8_t r, uint8_t g, uint8_t b);
// NearestEntry for every pixel of an RGB picture (3 bytes a pixel), each
// colour searched once while it stays in a cache of recent colours.
void MapTrueColour(const std::vector<capture::Rgb>& palette, const uint8_t* rgb,
                   std::vector<uint8_t>& indices);

bool EncodePngToGx2(const std::string& png_path, const std::string& gx2_path, EncodeOptions options,
                    std::string& error);

// The capture status in words.
std::string DescribeCaptureStatus(uint16_t status);

}  // namespace gx2
