// The end of a run after a fault or a break: the keyboard is given back and
// the fault reported on standard output, then the critical-error screen.
#pragma once

#include <cstdint>
#include <string>

namespace piano {

// Exit handlers, installed in this order so they run keyboard first.
void ScreenExitHandler();
void KeyboardExitHandler();

// "Critical Error # 00D8" / "USER BREAK" and the location line, each on a
// line of its own after a line holding BEL.
std::string FaultReport(int exit_code, uint32_t fault_address);

// Four upper-case hex digits of the low 16 bits.
std::string Hex4(uint32_t value);

}  // namespace piano
