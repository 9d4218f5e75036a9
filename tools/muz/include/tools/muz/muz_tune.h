// A MUZ tune as the tool handles it: the whole file in memory. The layout
// (marker table, FileInfo, 4-byte entries) is the tune core's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tune/core/tune_data.h"

namespace muz {

// The most entries a tune can have: 31 note pages less the slot never used.
constexpr uint32_t kMaxEntries = 31 * 2048 - 1;  // 63487

struct Tune {
    tune::marker markers{};  // as read; see markers_checked
    tune::FileInfo info{};
    std::vector<tune::MuzNote> entries;
};

// Decodes a MUZ file's bytes. False with a message when they are too short
// to be a tune. A trailing partial record is ignored, as the editor does.
bool DecodeMuz(const std::vector<uint8_t>& bytes, Tune& tune, std::string& error);
std::vector<uint8_t> EncodeMuz(const Tune& tune);

// A MUZ file larger than this is refused with its size before it is read:
// 16 Mi entries, far beyond the editor's tunes and what merges of them
// write (a device such as /dev/zero would otherwise fill the memory).
constexpr uint64_t kMaxMuzBytes = 36 + 4 * (uint64_t{1} << 24) + 3;

// Reads and writes whole files (a plain file or standard input, bounded).
// Writing goes through the host's output step: a temporary beside the
// target that replaces it only when complete; never over one of `inputs`.
bool ReadMuzFile(const std::string& path, Tune& tune, std::string& error);
bool WriteMuzFile(const std::string& path, const Tune& tune, std::string& error,
                  const std::vector<std::string>& inputs = {});
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                    const std::vector<std::string>& inputs = {});

// A set marker whose position is not its own marker entry: the editor loads
// it as not set.
bool MarkerValid(const Tune& tune, int digit);

// The tune file a user means by path: path itself when it exists, else,
// when it has no extension, path.MUZ or path.muz if one of them exists.
std::string FindTuneFile(const std::string& path);

}  // namespace muz
