// The process frame of a DOS program: start-up, exit code, exit handlers
// and the end after a fault.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dos {

// Calls Init(), runs main and returns its exit code. A normal return runs
// the exit handlers with the returned code; dos::Exit(code) runs them and
// comes back here. Files left open are closed afterwards, as DOS does.
int RunProgram(const std::function<int(const std::vector<std::string>&)>& main,
               const std::vector<std::string>& args);

// For a fault found in normal context (an exception nothing caught): sets
// ExitCode/FaultAddress, runs the exit handlers, calls the finalizer, then
// ends the process with _exit(code). Never from a signal handler.
[[noreturn]] void Fault(int code, uint32_t address);

// Called last by Fault (the terminal backend restores the terminal there).
void SetFinalizer(void (*finalizer)(int code));

}  // namespace dos
