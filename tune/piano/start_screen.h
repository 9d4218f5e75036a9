// The command line, the title screen and the first paint of the main screen.
#pragma once

#include <string>
#include <vector>

namespace piano {

// args are the parameters after the program name: "/BW" or "/CO" in the
// first, then an optional tune file name.
void StartScreen(const std::vector<std::string>& args);

// The file argument of a command line ("" when there is none), and the
// monochrome switch it sets: 1 for "/BW", 0 for "/CO", -1 for neither.
struct CommandLine {
    std::string file;
    int monochrome = -1;
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace piano
