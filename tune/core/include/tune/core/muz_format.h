// The MUZ file layout, read and written in this one place: a 36-byte
// header (the marker table, 20 bytes, then FileInfo, 16 bytes) and 4-byte
// entries, little-endian throughout. The number of entries is taken from
// the file's length; a trailing partial record is no entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tune/core/tune_data.h"

namespace tune {

constexpr uint32_t kMarkerBytes = 20;
constexpr uint32_t kInfoBytes = 16;
constexpr uint32_t kHeaderBytes = kMarkerBytes + kInfoBytes;  // 36
constexpr uint32_t kEntryBytes = 4;

void EncodeMarkers(const marker& markers, uint8_t* out);  // kMarkerBytes
void DecodeMarkers(const uint8_t* in, marker& markers);
void EncodeInfo(const FileInfo& info, uint8_t* out);  // kInfoBytes
void DecodeInfo(const uint8_t* in, FileInfo& info);
void EncodeHeader(const marker& markers, const FileInfo& info, uint8_t* out);  // kHeaderBytes
void DecodeHeader(const uint8_t* in, marker& markers, FileInfo& info);

// count entries; `in` and `out` may be the same memory (a buffer read from
// a file turned into entries where it lies, and back).
void EncodeEntries(const MuzNote* entries, std::size_t count, uint8_t* out);
void DecodeEntries(const uint8_t* in, std::size_t count, MuzNote* out);

// The entries a file of `bytes` holds: whole records after the header.
constexpr uint64_t EntriesInFile(uint64_t bytes) {
    return bytes < kHeaderBytes ? 0 : (bytes - kHeaderBytes) / kEntryBytes;
}

}  // namespace tune
