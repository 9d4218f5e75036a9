// A tune at a glance: time across, pitch up; each note's whole entry in a
// light shade with its sounding part (before the staccato silence) solid,
// rests as grey bars along the bottom, markers as red lines with their
// digit, a label at every C.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/muz/timeline.h"

namespace muz {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3
};

Picture DrawPianoRoll(const Tune& tune, const Timeline& timeline);
// Through the host's output step; never over one of `inputs`.
bool WritePng(const Picture& picture, const std::string& path, std::string& error,
              const std::vector<std::string>& inputs = {});

}  // namespace muz
