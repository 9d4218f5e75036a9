// Finding the tune editor's executable and its installation block: the
// file is opened as data, searched piece by piece for the notice, and the
// version after the notice is compared with MDSETUP's own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

namespace installer {

// Opens the target for reading as DOS would find it: the name without
// regard to case, and a name ending in ".EXE" also as the same name
// without the extension (how the tune editor is named where programs carry
// none). On success the name that opened is stored in `name`.
uint16_t OpenTarget(std::string& name, dos::Handle& handle);

// One search from a file offset: pieces of 32768 bytes read one after
// another until the notice text turns up inside one of them or the file
// ends. Leaves the piece in the buffer with its position, the bytes read
// and the match index. False when not found (or a read failed: read_error).
bool SearchPass(uint32_t start);

// The whole location step: the target opened (asking for a full path while
// it cannot be), the block found and its version checked. False when the
// installer is to end without changing anything.
bool LocateBlock();

// The length-prefixed version text for a message: the characters up to the
// first zero.
std::string VersionForMessage(const uint8_t* field);

}  // namespace installer
