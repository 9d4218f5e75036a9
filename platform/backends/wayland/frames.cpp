/*
 * Turns copied screen memory into one packed RGB picture. FrameToRgb converts a single output,
 * picking byte positions by format and dropping row padding and the fourth byte. Compose then
 * takes the frames again for their positions, with the converted images under the same indexes,
 * and lays them on a common canvas. Neither function keeps state or owns the frame's pixel memory.
 */
#include <algorithm>

#include "platform/backends/wayland/screen_copy.h"

namespace wayland {

namespace {

// wl_shm formats: the two of the core protocol are numbered 0 and 1, the
// rest by their DRM fourcc.
constexpr uint32_t kArgb8888 = 0;
constexpr uint32_t kXrgb8888 = 1;
constexpr uint32_t kAbgr8888 = 0x34324241;  // "AB24"
constexpr uint32_t kXbgr8888 = 0x34324258;  // "XB24"

}  // namespace

bool FrameToRgb(const Frame& frame, Image& image, std::string& error) {
    // Little-endian words: 0xAARRGGBB lies in memory as B, G, R, A.
    int r = 0, g = 0, b = 0;
    // The alpha and X variants share offsets because the fourth byte is never read.
    if (frame.format == kArgb8888 || frame.format == kXrgb8888) {
        r = 2, g = 1, b = 0;
    } else if (frame.format == kAbgr8888 || frame.format == kXbgr8888) {
        r = 0, g = 1, b = 2;
    } else {
        error = "the compositor copies the screen in pixel format " + std::to_string(frame.format) +
                ", which is not read here";
        return false;
    }
    // A row of 100 pixels needs at least 400 bytes; a longer stride is fine, as the padding is
    // skipped.
    if (frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4) {
        error = "the compositor gave a frame of " + std::to_string(frame.width) + "x" +
                std::to_string(frame.height) + " with rows of " + std::to_string(frame.stride) +
                " bytes";
        return false;
    }
    image.width = frame.width;
    image.height = frame.height;
    image.rgb.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
    uint8_t* out = image.rgb.data();
    for (int row = 0; row < frame.height; ++row) {
        // With y_invert and a height of 3, output row 0 reads source row 2.
        const int from = frame.y_invert ? frame.height - 1 - row : row;
        const uint8_t* in = frame.data + static_cast<std::size_t>(from) * frame.stride;
        for (int col = 0; col < frame.width; ++col, in += 4) {
            *out++ = in[r];
            *out++ = in[g];
            *out++ = in[b];
        }
    }
    return true;
}

Image Compose(const std::vector<Frame>& frames, const std::vector<Image>& images) {
    Image desktop;
    if (frames.empty()) return desktop;
    // Starts from the first frame, not from 0, since positions can be negative. Outputs at x -1920
    // (1920 wide) and 0 (1280 wide) give left -1920, right 1280 and width 3200; the second starts
    // at column 1920.
    int left = frames[0].x, top = frames[0].y, right = left, bottom = top;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        left = std::min(left, frames[i].x);
        top = std::min(top, frames[i].y);
        right = std::max(right, frames[i].x + images[i].width);
        bottom = std::max(bottom, frames[i].y + images[i].height);
    }
    desktop.width = right - left;
    desktop.height = bottom - top;
    desktop.rgb.assign(static_cast<std::size_t>(desktop.width) * desktop.height * 3, 0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Image& part = images[i];
        for (int row = 0; row < part.height; ++row) {
            const auto* from = part.rgb.data() + static_cast<std::size_t>(row) * part.width * 3;
            auto* to = desktop.rgb.data() +
                       (static_cast<std::size_t>(frames[i].y - top + row) * desktop.width +
                        (frames[i].x - left)) *
                           3;
            // Where outputs overlap, the later frame wins.
            std::copy(from, from + static_cast<std::size_t>(part.width) * 3, to);
        }
    }
    return desktop;
}

}  // namespace wayland
