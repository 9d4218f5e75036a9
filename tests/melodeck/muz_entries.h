// The entries of a saved MUZ file, as the tests compare them, and tunes
// the tests give the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace melodeck_e2e {

// Octave, pitch byte (pitch in the high nibble, 13 = rest), length in ms.
struct MuzEntry {
    int octave, pitch_byte, ms;
};

inline std::vector<MuzEntry> MuzEntries(const std::string& bytes) {
    std::vector<MuzEntry> out;
    auto u8 = [&](std::size_t at) { return static_cast<uint8_t>(bytes[at]); };
    if (bytes.size() < 36) return out;
    std::size_t count = u8(20) | u8(21) << 8;  // the first word of the tune information
    for (std::size_t i = 0; i < count && 36 + 4 * i + 4 <= bytes.size(); ++i) {
        std::size_t at = 36 + 4 * i;
        out.push_back({u8(at), u8(at + 1), u8(at + 2) | u8(at + 3) << 8});
    }
    return out;
}

// A MUZ file of n all-different notes from note number `from`, no markers.
inline std::string MuzOf(int n, int from) {
    std::string b(20, '\xFF');
    const uint16_t count = static_cast<uint16_t>(n);
    b += std::string(reinterpret_cast<const char*>(&count), 2);
    b += std::string(14, '\0');
    for (int i = from; i < from + n; ++i) {
        b += static_cast<char>(1 + i % 8);
        b += static_cast<char>((1 + (i / 8) % 12) << 4);
        const uint16_t ms = static_cast<uint16_t>(10 + i % 8000);
        b += std::string(reinterpret_cast<const char*>(&ms), 2);
    }
    return b;
}

}  // namespace melodeck_e2e
