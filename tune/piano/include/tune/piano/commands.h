// What the main screen starts but does not own: the editor's modes and the
// two merges. The program fills the table in, so the piano links neither;
// an empty entry does nothing.
#pragma once

#include "tune/core/edit_mode.h"

namespace piano {

struct CommandTable {
    void (*edit_tune)(tune::EditMode mode) = nullptr;
    void (*fugue_merge)() = nullptr;
    void (*harmony_merge)() = nullptr;
};

CommandTable& Commands();

}  // namespace piano
