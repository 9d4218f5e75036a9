// What the walk knows of each command code: whether its text is stored,
// whether it names a library file, or both.
#pragma once

#include <cstdint>

namespace mastering {

struct CommandFlags {
    bool text = false;  // the text goes into the text area
    bool file = false;  // the text names a library file
};

// Codes with their own handling in the walk.
enum CommandCode : uint8_t {
    kCodeProgram = 13,
    kCodeChain = 16,
    kCodeDosCommand = 18,
    kCodeDropped = 29,
    kCodeTextAndFile = 33,
    kCodeFileListAdd = 47,
    kCodeFileListKnown = 48,
    kCodeKeepCase = 60,
    kCodeFileBeforeComma = 61,
    kCodeDiskChange = 62,
};

// Flags of a code 0 to 73; callers refuse higher codes first.
CommandFlags FlagsOf(int code);

}  // namespace mastering
