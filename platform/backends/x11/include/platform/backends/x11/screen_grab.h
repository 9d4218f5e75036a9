// From the X root window to the emulated adapter: read the screen (XShm
// where offered), draw the pointer in, scale to the adapter's size and match
// each pixel to the driver's colours, then place it in adapter memory.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace x11 {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, row-major
};

struct Rgb8 {
    uint8_t r, g, b;
};

// Reads the whole root window. Uses one shared-memory segment kept for the
// connection's life when the server offers MIT-SHM.
bool ReadRoot(Display* display, RgbImage& image, std::string& error);
// Blends the pointer's image in at its place (XFixes).
void DrawPointer(Display* display, RgbImage& image);

// An image of the server's in the pixel format it has (masks, depth, byte
// order) to 8-bit RGB.
void ImageToRgb(XImage* img, RgbImage& out);

// The pointer as XFixes gives it: premultiplied ARGB, its hot spot at x, y.
struct PointerImage {
    int x = 0, y = 0, xhot = 0, yhot = 0, width = 0, height = 0;
    std::vector<uint32_t> argb;  // width * height, row-major
};
// Blends it over the image, clipped at the image's edges.
void BlendPointer(const PointerImage& pointer, RgbImage& image);

// The colours the Windows display driver sets for that adapter: 16 entries
// for 16-colour drivers (by Windows version), black and white for two-colour
// drivers, the four greys of the EGA monochrome mode.
std::vector<Rgb8> DriverColours(int windows_major, int colours, int mode_id);

// Nearest-neighbour scaling to width x height and the nearest driver colour
// of each pixel.
void ToAdapterPixels(const RgbImage& image, int width, int height, const std::vector<Rgb8>& colours,
                     std::vector<uint8_t>& pixels);

// The picture into platform/vga's adapter memory for the display's mode, as
// its driver would have drawn it; the driver draws drawn_height lines (450
// of a 640x480 memory for 640x450 drivers).
bool ImageToAdapter(const RgbImage& image, int windows_major, int colours, int mode_id,
                    int drawn_height, std::string& error);

}  // namespace x11
