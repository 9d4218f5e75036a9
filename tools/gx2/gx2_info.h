// The header, mode block, flags and palette of a GX2 picture in words.
#pragma once

#include <string>

#include "gx2_decode.h"

namespace gx2 {

std::string DescribePicture(const Gx2Picture& p, std::size_t file_size);

}  // namespace gx2
