// The tune entry and the two header records of a tune. A tune file is read
// and written in 4-byte records, so both headers must be whole entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tune {

// One tune entry: a note, a rest or a marker entry.
struct MuzNote {
    uint8_t octave = 0;          // 1..8; in a marker entry the marker character '0'..'9'
    uint8_t pitch_staccato = 0;  // pitch in the high nibble, staccato (0..10) in the low
    uint16_t duration = 0;       // milliseconds
};

// Positions of the ten markers '0'..'9'; kMarkerUnset = not set.
struct marker {
    uint16_t pos[10];
};

struct FileInfo {
    uint16_t count = 0;   // entries in the tune file
    uint16_t field2 = 1;  // kept as read from the last file loaded
    uint8_t rest[12] = {};
};

static_assert(sizeof(MuzNote) == 4, "a tune entry is 4 bytes");
static_assert(offsetof(MuzNote, duration) == 2, "a tune entry is 4 bytes");
static_assert(sizeof(marker) % sizeof(MuzNote) == 0,
              "OOOOPS!  Got to fix declarations of marker and MuzNote!");
static_assert(sizeof(FileInfo) % sizeof(MuzNote) == 0,
              "OOOOPS!  Got to fix declarations of FileInfo and MuzNote!");
static_assert(sizeof(FileInfo) == 16 && offsetof(FileInfo, rest) == 4,
              "ERROR in FileInfo Declaration!");

constexpr uint16_t kMarkerUnset = 0xFFFF;
constexpr uint8_t kRestPitch = 13;
constexpr uint8_t kMarkerPitch = 15;
constexpr uint16_t kMaxDuration = 8191;

inline uint8_t Pitch(const MuzNote& e) {
    return e.pitch_staccato >> 4;
}
inline uint8_t Staccato(const MuzNote& e) {
    return e.pitch_staccato & 0x0F;
}
// The exact whole-byte tests every part of the editor uses.
inline bool IsMarkerEntry(const MuzNote& e) {
    return e.pitch_staccato >= 0xF0;
}
inline bool IsRest(const MuzNote& e) {
    return (e.pitch_staccato & 0xF0) == 0xD0;
}

inline MuzNote MakeNote(uint8_t octave, uint8_t pitch, uint8_t staccato, uint16_t duration) {
    return MuzNote{octave, static_cast<uint8_t>((pitch << 4) | (staccato & 0x0F)), duration};
}
inline MuzNote MakeRest(uint16_t duration) {
    return MuzNote{1, 0xD0, duration};
}
inline MuzNote MakeMarkerEntry(char digit) {
    return MuzNote{static_cast<uint8_t>(digit), 0xF0, 0};
}

}  // namespace tune
