/*
 * Reports a run that ended with a nonzero exit code or a fault address. The keyboard handler
 * unhooks the keyboard and writes the report as text, then the screen handler paints the same
 * figures on the error screen. That order matters because the screen handler sets the fault
 * address to 0, which the text report still needs. After an ordinary end both handlers only give
 * back what the run had taken.
 */
#include "fault_handler.h"

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace piano {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";
constexpr int kBreakCode = 255;
constexpr uint8_t kErrorValueColour = 0x4E;
constexpr uint8_t kPlainColour = 0x07;

bool SomethingToReport() {
    return dos::ExitCode() != 0 || dos::FaultAddress() != 0;
}

}  // namespace

// Fills the digits from the right and drops everything above the low 16 bits. For the address
// 0x12345678 the callers get "1234" by shifting it and "5678" by passing it whole.
std::string Hex4(uint32_t value) {
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kHexDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}

std::string FaultReport(int exit_code, uint32_t fault_address) {
    std::string out = "\a\n";
    if (exit_code == kBreakCode)
        out += "USER BREAK\n";
    else
        out += "Critical Error # " + Hex4(static_cast<uint32_t>(exit_code)) + "\n";
    out += "AT PROGRAM LOCATION " + Hex4(fault_address >> 16) + ":" + Hex4(fault_address) + "\n";
    return out;
}

void KeyboardExitHandler() {
    // Unhooked before the test, so that an ordinary end gives the keyboard back too.
    pc::RemoveKeyboardHook();
    if (!SomethingToReport()) return;
    dos::WriteStdout(FaultReport(dos::ExitCode(), dos::FaultAddress()));
}

void ScreenExitHandler() {
    if (SomethingToReport()) {
        kit::NoSound();
        uint32_t address = dos::FaultAddress();
        kit::FullWindow();
        // The screen is left on the terminal after the end with the report
        // below it: nothing but the critical-error screen, so that its
        // figures and the report fit on one 25-row terminal together.
        kit::SetTextColour(kPlainColour);
        kit::ClearScreen();
        dosui::PaintImage(dosui::Image(dosui::ImageId::CriticalError), dosui::Monochrome());
        // The exit code is decimal here but hexadecimal in the text report: 216 on the screen is
        // 00D8 there.
        kit::WriteAt(3, 20, kErrorValueColour, std::to_string(dos::ExitCode()));
        kit::WriteAt(4, 23, kErrorValueColour, Hex4(address >> 16));
        kit::WriteAt(4, 28, kErrorValueColour, Hex4(address));
        dos::SetFaultAddress(0);
        kit::WriteAt(5, 14, kErrorValueColour, "Melodeck");
        kit::WriteAt(6, 14, kErrorValueColour, dosui::ShownVersionText());
        pc::MoveCursor(21, 1);
    }
    kit::RestoreScreen();
}

}  // namespace piano
