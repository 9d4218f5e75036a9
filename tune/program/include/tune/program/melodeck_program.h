// The whole tune editor: the keyboard piano with the editor and the merges
// it starts.
#pragma once

#include <string>
#include <vector>

namespace melodeck {

// Fills the piano's command table, then runs the program. args are the
// parameters after the program name; returns the exit code.
int MelodeckProgram(const std::vector<std::string>& args);

}  // namespace melodeck
