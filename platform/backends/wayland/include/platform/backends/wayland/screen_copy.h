// The screen of a Wayland desktop, read through the compositor's wlr
// screencopy protocol (sway, Hyprland, river, labwc, Wayfire): every output
// copied into shared memory and placed where the compositor puts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wayland {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, row-major
};

// One copied output: its pixels as the compositor gave them.
struct Frame {
    uint32_t format = 0;  // a wl_shm format
    int width = 0;
    int height = 0;
    int stride = 0;
    bool y_invert = false;
    int x = 0;  // where the output stands on the desktop
    int y = 0;
    const uint8_t* data = nullptr;
};

// The frame's pixels as RGB; false with a reason for a format it cannot
// read (only the 32-bit RGB formats every compositor offers are read).
bool FrameToRgb(const Frame& frame, Image& image, std::string& error);
// The outputs side by side as the desktop shows them, on black where no
// output is.
Image Compose(const std::vector<Frame>& frames, const std::vector<Image>& images);

// True when $WAYLAND_DISPLAY is a compositor that offers screencopy.
bool OffersScreencopy(std::string& error);
// Reads the whole desktop; the pointer drawn in by the compositor when
// `with_cursor`. False with a reason when there is no compositor, it
// offers no screencopy or a copy failed.
bool ReadDesktop(bool with_cursor, Image& image, std::string& error);

}  // namespace wayland
