// A DOS program run on a real screen, as its run time ends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dos_screen {

// dos::RunProgram, where an exception nothing caught ends the program as a
// run-time error does (203 out of memory, 217 anything else): exit
// handlers, their report, the backend's finalizer, the process ends.
int RunCaught(const std::function<int(const std::vector<std::string>&)>& main,
              const std::vector<std::string>& args);

// Ends the process by the signal that asked it to end (SIGTERM, SIGHUP), so
// that its parent sees why; nothing for 0.
void EndBySignal(int sig);

}  // namespace dos_screen
