// libFuzzer target for the GX2 reader: any input must give a picture or a
// reason, within bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gx2_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gx2::Gx2Picture picture;
    std::string error;
    if (gx2::DecodeGx2(data, size, picture, error)) {
        // A decoded picture is whole: every pixel exists and names a palette entry.
        if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
            __builtin_trap();
        for (uint8_t p : picture.pixels)
            if (p >= picture.palette.size()) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
