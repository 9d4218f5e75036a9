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

// Reads and writes whole files. Writing goes through a temporary file in
// the same folder that replaces the target only when complete.
bool ReadMuzFile(const std::string& path, Tune& tune, std::string& error);
bool WriteMuzFile(const std::string& path, const Tune& tune, std::string& error);

// Host file helpers shared by the commands.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// A target that is there and is no plain file (a device, a FIFO, a link to
// one: /dev/stdout, /dev/full) is written as it stands, never replaced by a
// file and never removed when the writing fails.
bool WrittenInPlace(const std::string& path);

// A set marker whose position is not its own marker entry: the editor loads
// it as not set.
bool MarkerValid(const Tune& tune, int digit);

// The tune file a user means by path: path itself when it exists, else,
// when it has no extension, path.MUZ or path.muz if one of them exists.
std::string FindTuneFile(const std::string& path);

}  // namespace muz
