/*
 * Pins the byte layout of a stored tune: a 36-byte header followed by four-byte entries. The tests
 * decode rising bytes, check the resulting fields, then encode them again and expect the very same
 * bytes. The entry count is worked out from the file's length alone.
 */
#include "tune/core/muz_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// All-different bytes: any swapped or shifted field shows.
std::vector<uint8_t> Counting(std::size_t n, uint8_t from = 1) {
    std::vector<uint8_t> b(n);
    // From 0xF0 the twelve bytes of three entries run to 0xFB, so nothing wraps round to a
    // repeated value.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
    return b;
}

TEST(MuzFormat, HeaderFieldsAreLittleEndianWordsInTheirPlaces) {
    const std::vector<uint8_t> bytes = Counting(tune::kHeaderBytes);
    tune::marker m{};
    tune::FileInfo info;
    tune::DecodeHeader(bytes.data(), m, info);
    EXPECT_EQ(m.pos[0], 0x0201);
    // Ten marker words fill bytes 0 to 19. The tenth is bytes 0x13 and 0x14, low byte first, which
    // reads as 0x1413.
    EXPECT_EQ(m.pos[9], 0x1413);
    EXPECT_EQ(info.count, 0x1615);
    EXPECT_EQ(info.field2, 0x1817);
    EXPECT_EQ(info.rest[0], 0x19);
    EXPECT_EQ(info.rest[11], 0x24);
    std::vector<uint8_t> back(tune::kHeaderBytes);
    tune::EncodeHeader(m, info, back.data());
    EXPECT_EQ(back, bytes);
}

TEST(MuzFormat, EntriesRoundTripAlsoInPlace) {
    const std::vector<uint8_t> bytes = Counting(3 * tune::kEntryBytes, 0xF0);
    std::vector<tune::MuzNote> e(3);
    tune::DecodeEntries(bytes.data(), e.size(), e.data());
    EXPECT_EQ(e[0].octave, 0xF0);
    EXPECT_EQ(e[0].pitch_staccato, 0xF1);
    EXPECT_EQ(e[0].duration, 0xF3F2);
    EXPECT_EQ(e[2].duration, 0xFBFA);
    std::vector<uint8_t> back(bytes.size());
    tune::EncodeEntries(e.data(), e.size(), back.data());
    EXPECT_EQ(back, bytes);

    // Where a file's bytes were read straight into the entries.
    std::vector<tune::MuzNote> same(3);
    std::memcpy(same.data(), bytes.data(), bytes.size());
    // Source and target are the same memory, so each entry's bytes must be read before its fields
    // are written over them.
    tune::DecodeEntries(reinterpret_cast<const uint8_t*>(same.data()), same.size(), same.data());
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(same[i].octave, e[i].octave);
        EXPECT_EQ(same[i].pitch_staccato, e[i].pitch_staccato);
        EXPECT_EQ(same[i].duration, e[i].duration);
    }
    tune::EncodeEntries(same.data(), same.size(), reinterpret_cast<uint8_t*>(same.data()));
    EXPECT_EQ(std::memcmp(same.data(), bytes.data(), bytes.size()), 0);
}

TEST(MuzFormat, EntriesComeFromTheFilesLength) {
    const struct {
        uint64_t bytes, entries;
    } cases[] = {{0, 0}, {35, 0}, {36, 0}, {39, 0}, {40, 1}, {43, 1}, {36 + 4 * 63487, 63487}};
    // A length below the 36-byte header gives 0 instead of wrapping below zero, and a partial
    // entry is dropped: 43 - 36 = 7 bytes hold one.
    for (const auto& c : cases) EXPECT_EQ(tune::EntriesInFile(c.bytes), c.entries) << c.bytes;
}

}  // namespace
