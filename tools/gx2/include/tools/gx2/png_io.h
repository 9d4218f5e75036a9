// PNG files for the gx2 tool, through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/library/palette.h"

namespace gx2 {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, row-major
};

// The picture's size from its header alone, without decoding its pixels.
bool ReadPngSize(const std::string& path, int& width, int& height, std::string& error);
// Any PNG, as 8-bit RGB (alpha composited onto black).
bool ReadPng(const std::string& path, RgbPicture& out, std::string& error);

// A PNG as its own palette and one index a pixel, when it has a palette.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<capture::Rgb> colours;  // as ReadPng would give them
    std::vector<uint8_t> indices;       // row-major, into colours
};
// Reads either form: indexed (true) for a file with a palette, else RGB
// into rgb (false). false with error set when it cannot be read at all.
bool ReadPngEitherWay(const std::string& path, IndexedPicture& indexed, RgbPicture& rgb,
                      bool& is_indexed, std::string& error);
// An indexed PNG with the given palette, written through the host's output
// step (never over one of `inputs`).
bool WriteIndexedPng(const std::string& path, int width, int height,
                     const std::vector<uint8_t>& indices, const std::vector<capture::Rgb>& palette,
                     std::string& error, const std::vector<std::string>& inputs = {});

}  // namespace gx2
