// A stored screen painted into a buffer of its own and written out as text:
// plain UTF-8, or with ANSI colours for a terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/pc.h"

namespace showpage {

using Screen = std::vector<pc::Cell>;  // 80 x 25

// Paints the named image onto a blank (black) screen; false when no image
// has that name. Page numbers may be given as "12".
bool PaintByName(const std::string& name, bool monochrome, Screen& screen, std::string& image_name);
std::string PlainText(const Screen& screen);
std::string AnsiText(const Screen& screen);

}  // namespace showpage
