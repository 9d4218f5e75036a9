// Byte-for-byte copies through the one copy buffer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

namespace mastering {

// Copies size bytes (the size the directory gave) from one open file to
// another in one host copy, the copy buffer serving where the host cannot
// move the bytes itself. A source that runs out early ends the copy and sets
// ran_short; it never loops. Returns 0, or -1 after the disk-space abort for
// a short write.
int CopyBytes(dos::Handle from, dos::Handle to, uint32_t size, bool& ran_short);

enum class CopyOutcome { kCopied, kMissing, kOpenFailed, kCreateFailed, kAborted };

// Copies a file of the current directory to target (created or truncated).
CopyOutcome CopyFile(const std::string& name, const std::string& target);

}  // namespace mastering
