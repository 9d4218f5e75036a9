// A small DOS program for the end-to-end tests of the terminal backend:
//   probe stdout   writes a line to standard output, waits for a key, ends 0
//   probe crash    writes a line, shows a screen, then faults (null write)
//   probe abort    shows a screen, then aborts
//   probe throw    shows a screen, then throws what nothing catches: bad_alloc or a plain value
//   probe tones    440 Hz for 100 ms with 10 ms of work inside, 880 Hz for 100 ms, off
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/terminal/terminal.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"

namespace {

void Show(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        pc::CellAt(1, static_cast<int>(i) + 1) = {static_cast<uint8_t>(text[i]), 0x1E};
}

void ReportFault() {
    if (dos::ExitCode() == 0) return;
    char line[64];
    std::snprintf(line, sizeof line, "Critical Error # %04X AT %04X:%04X\n", dos::ExitCode(),
                  dos::FaultAddress() >> 16, dos::FaultAddress() & 0xFFFF);
    dos::WriteStdout(line);
}

// Not null, so that the sanitizers let the store reach the processor.
volatile uintptr_t g_nowhere = 16;

int Main(const std::vector<std::string>& args) {
    std::string mode = args.empty() ? "" : args[0];
    dos::AddExitHandler(ReportFault);
    if (mode == "stdout") {
        dos::WriteStdout("written while the screen was up\n");
        Show("PROBE STDOUT");
        pc::ReadKeystroke();
        return 0;
    }
    if (mode == "crash") {
        dos::WriteStdout("before the fault\n");
        Show("PROBE CRASH");
        pc::Delay(1);  // shows the screen
        *reinterpret_cast<volatile int*>(g_nowhere) = 1;
        return 0;
    }
    if (mode == "abort") {
        Show("PROBE ABORT");
        pc::Delay(1);
        std::abort();
    }
    if (mode == "throw") {
        Show("PROBE THROW");
        pc::Delay(1);
        if (args.size() > 1 && args[1] == "memory") throw std::bad_alloc();
        throw 42;
    }
    if (mode == "tones") {
        Show("PROBE TONES");
        pc::Sound(440);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(10));  // work between the tone and its delay
        pc::Delay(100);
        pc::Sound(880);
        pc::Delay(100);
        pc::NoSound();
        return 0;
    }
    dos::WriteStdout("usage: probe stdout|crash|abort|throw [memory]|tones\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    return terminal::RunDosProgram(Main, argc, argv);
}
