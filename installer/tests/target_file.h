// Crafted tune-editor executables for the installer's tests: bytes that can
// never form the notice, with the installation block placed where a test
// wants it, in a scratch folder that is drive C:.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/scan_codes.h"
#include "tests/support/drive_folder.h"
#include "tests/support/files.h"

namespace installer_test {

struct BlockValues {
    std::array<uint8_t, 6> version{5, '1', '.', '0', '0', 0};
    uint8_t monochrome = 0;
    uint8_t reserved = 0x5A;  // not zero, so a write to it shows
    uint16_t quarter_note_length = 777;
    uint16_t key_left_of_one = pc::kScanBackquote;
    uint16_t key_left_of_z = pc::kScanLeftShift;
};

// Filler whose neighbouring bytes always differ (the notice has "ee").
std::vector<uint8_t> Filler(std::size_t size);
// The notice, version field and the fields after it written at notice_at
// (the 37 bytes before are the rest of the block: key set and colours).
void PutBlock(std::vector<uint8_t>& bytes, std::size_t notice_at, const BlockValues& values = {});
std::vector<uint8_t> TargetFile(std::size_t size, std::size_t notice_at,
                                const BlockValues& values = {});

// File offsets of the edited fields for a notice at notice_at.
struct FieldOffsets {
    std::size_t monochrome, quarter_note_length, key_left_of_one, key_left_of_z;
};
FieldOffsets FieldsFor(std::size_t notice_at);

// The test-support file helpers under the names these tests use.
inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return test_support::WriteBytes(path, bytes);
}
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    return test_support::ReadBytes(path);
}
// Offsets where two byte strings differ (and where one is longer).
std::vector<std::size_t> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// A scratch folder made drive C: and the working folder; removed, and the
// folder and DOS variables put back, by RemoveScratch.
struct Scratch {
    std::string dir;
    std::shared_ptr<test_support::DriveFolder> drives;
};
Scratch MakeScratch();
void RemoveScratch(Scratch& s);

// Characters of the screen from (row, col), n of them, as they stand.
std::string TextAt(int row, int col, int n);

}  // namespace installer_test
