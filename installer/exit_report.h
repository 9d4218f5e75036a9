// The installer's exit handler: the system's keyboard handler back, the
// screen as it was found, and a fault or break reported on standard output.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

// A BEL line, "USER BREAK" for exit code 255 or "Critical Error # " with the
// code in decimal, then the fault address as segment:offset in hex.
std::string FaultReport(int exit_code, uint32_t fault_address);

void InstallerExitHandler();

}  // namespace installer
