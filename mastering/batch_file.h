// The start batch file that changes into the show directory and starts the
// player with the show's first compiled script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mastering {

// Longest text behind "zenplay " on line 3.
constexpr std::size_t kMaxStartLine = 79;

// The five lines, byte for byte; empty when line 3 would be too long.
std::vector<uint8_t> StartBatchText(const std::string& script, bool hide,
                                    const std::string& opening_screen);

enum : int {
    kBatchWritten = 0,
    kBatchBadName = -1,       // cannot be created, is a device, or line 3 would not fit
    kBatchWrittenShort = -2,  // the destination took fewer bytes than the file holds
};

// Creates drive:batch in the destination's current directory. Returns one
// of the results above; nothing is written for kBatchBadName.
int WriteStartBatch(char drive, const std::string& batch, const std::string& script, bool hide,
                    const std::string& opening_screen);

}  // namespace mastering
