// The editor's two colours, from the installation block (a monochrome
// start has replaced them already).
#pragma once

#include <cstdint>

#include "dosui/install_block.h"

namespace tune {

inline uint8_t Normal() {
    return dosui::Block().NormalColour;
}
inline uint8_t Highlight() {
    return dosui::Block().HighlightColour;
}

}  // namespace tune
