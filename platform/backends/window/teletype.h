// Console output on the text screen, as the BIOS teletype shows what DOS
// writes: characters at the cursor in the colour already there, carriage
// return, line feed, backspace, tab stops every 8 columns, and a scroll at
// the bottom with the new line blank in the colour of the cell left behind.
// Pure: the caller gives the cells and the cursor.
#pragma once

#include <string>

#include "platform/pc/pc.h"

namespace window {

void Type(pc::Cell* cells, pc::CursorState& cursor, const std::string& text);

}  // namespace window
