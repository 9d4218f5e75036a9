// Tune entries compared and printed in test failures. Found by argument
// lookup, so they live beside the record (tests only).
#pragma once

#include <ostream>

#include "tune/core/tune_data.h"

namespace tune {

inline bool operator==(const MuzNote& a, const MuzNote& b) {
    return a.octave == b.octave && a.pitch_staccato == b.pitch_staccato && a.duration == b.duration;
}
inline void PrintTo(const MuzNote& e, std::ostream* os) {
    *os << "{" << int(e.octave) << ", 0x" << std::hex << int(e.pitch_staccato) << std::dec << ", "
        << e.duration << "}";
}

}  // namespace tune
