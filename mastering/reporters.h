// The callbacks through which the mastering routine reports progress and
// aborts. The dialogue supplies them; each abort reporter prints the cause
// and gives back the working storage.
#pragma once

#include <cstdint>

namespace mastering {

using Reporter = void (*)(uint16_t);

struct Reporters {
    Reporter line = nullptr;
    Reporter memory_abort = nullptr;
    Reporter file_abort = nullptr;  // kind 0: file error, kind 1: ZENPLAY.EXE
    Reporter disk_space_abort = nullptr;
    Reporter directory_abort = nullptr;
};

enum FileAbortKind : uint16_t {
    kFileError = 0,
    kPlayerError = 1,
};

}  // namespace mastering

namespace mastering {

// Printed when standard input ends while the tool waits for an answer.
inline constexpr char kEndOfInput[] = "\nEnd of input - Abort\n";

}  // namespace mastering
