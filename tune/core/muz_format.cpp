/*
 * Turns the marker table, the info record and the tune entries into file bytes and back. Words are
 * put together byte by byte, so the host's byte order does not matter, and the header functions
 * lay the two records end to end.
 */
#include "tune/core/muz_format.h"

#include <cstring>

namespace tune {

namespace {

// Low byte first: 0x34, 0x12 gives 0x1234.
uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void PutWord(uint8_t* p, uint16_t w) {
    p[0] = static_cast<uint8_t>(w & 0xFF);
    p[1] = static_cast<uint8_t>(w >> 8);
}

}  // namespace

void EncodeMarkers(const marker& markers, uint8_t* out) {
    for (int m = 0; m < 10; ++m) PutWord(out + 2 * m, markers.pos[m]);
}

void DecodeMarkers(const uint8_t* in, marker& markers) {
    for (int m = 0; m < 10; ++m) markers.pos[m] = Word(in + 2 * m);
}

void EncodeInfo(const FileInfo& info, uint8_t* out) {
    const FileInfo copy = info;  // out may hold info itself
    PutWord(out, copy.count);
    PutWord(out + 2, copy.field2);
    std::memcpy(out + 4, copy.rest, sizeof copy.rest);
}

void DecodeInfo(const uint8_t* in, FileInfo& info) {
    // memcpy must not be given overlapping memory, so the bytes pass through a buffer in case info
    // lies at in.
    uint8_t bytes[kInfoBytes];
    std::memcpy(bytes, in, sizeof bytes);
    info.count = Word(bytes);
    info.field2 = Word(bytes + 2);
    std::memcpy(info.rest, bytes + 4, sizeof info.rest);
}

void EncodeHeader(const marker& markers, const FileInfo& info, uint8_t* out) {
    EncodeMarkers(markers, out);
    EncodeInfo(info, out + kMarkerBytes);
}

void DecodeHeader(const uint8_t* in, marker& markers, FileInfo& info) {
    DecodeMarkers(in, markers);
    DecodeInfo(in + kMarkerBytes, info);
}

void EncodeEntries(const MuzNote* entries, std::size_t count, uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        // Copied whole before any byte is written, since out may be this same entry; both forms
        // take 4 bytes, so later entries stay untouched.
        const MuzNote e = entries[i];
        uint8_t* p = out + kEntryBytes * i;
        p[0] = e.octave;
        p[1] = e.pitch_staccato;
        PutWord(p + 2, e.duration);
    }
}

void DecodeEntries(const uint8_t* in, std::size_t count, MuzNote* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = in + kEntryBytes * i;
        const MuzNote e{p[0], p[1], Word(p + 2)};
        out[i] = e;
    }
}

}  // namespace tune
