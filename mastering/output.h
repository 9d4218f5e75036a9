// Diskwright's standard output, collected and written in large pieces: a
// show prints a line per script record and library member. Whatever is
// collected goes out before every question, with every abort message and on
// every way out.
#pragma once

#include <string_view>

namespace mastering {

void Print(std::string_view text);
void FlushOutput();
// Drops what was collected (tests start afresh).
void ResetOutput();

}  // namespace mastering
