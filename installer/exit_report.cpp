/*
 * Puts keyboard and screen back when the program ends, then reports a nonzero exit code or fault
 * address. The text is written last so that it lands on the restored screen.
 */
#include "exit_report.h"

#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"

namespace installer {

namespace {

constexpr int kBreakCode = 255;

// Fills from the right, one hex digit per pass, so just the low 16 bits show: 0x1A gives "001A".
std::string Hex4(uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return out;
}

}  // namespace

std::string FaultReport(int exit_code, uint32_t fault_address) {
    std::string out = "\a\n";
    if (exit_code == kBreakCode)
        out += "USER BREAK\n";
    else
        out += "Critical Error # " + std::to_string(exit_code) + "\n";
    out += "AT PROGRAM LOCATION " + Hex4(fault_address >> 16) + ":" + Hex4(fault_address & 0xFFFF) +
           "\n";
    return out;
}

void InstallerExitHandler() {
    pc::RemoveKeyboardHook();
    kit::RestoreScreen();
    if (dos::ExitCode() != 0 || dos::FaultAddress() != 0)
        dos::WriteStdout(FaultReport(dos::ExitCode(), dos::FaultAddress()));
}

}  // namespace installer
