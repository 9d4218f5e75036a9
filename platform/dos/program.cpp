#include "platform/dos/program.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/dos/dos.h"
#include "private/image_drive.h"
#include "private/state.h"

namespace dos {

namespace {

// Thrown by Exit to leave the program; not derived from std::exception so
// that no handler of the program's own catches it by accident.
struct ProgramExit {
    int code;
};

struct ExitState {
    std::vector<ExitHandler> handlers;
    int exit_code = 0;
    uint32_t fault_address = 0;
    bool faulting = false;
    bool running = false;  // inside RunProgram, which catches the exit
    void (*finalizer)(int) = nullptr;
};

ExitState g_exit;

// Each handler is taken off the list before it runs, so it runs once even
// when it ends the program itself.
void RunExitHandlers() {
    while (!g_exit.handlers.empty()) {
        ExitHandler h = g_exit.handlers.back();
        g_exit.handlers.pop_back();
        h();
    }
}

[[noreturn]] void EndAfterFault() {
    RunExitHandlers();
    internal::FinishDiskImages();
    if (g_exit.finalizer) g_exit.finalizer(g_exit.exit_code);
    _exit(g_exit.exit_code);
}

}  // namespace

void AddExitHandler(ExitHandler handler) {
    if (handler) g_exit.handlers.push_back(handler);
}

int ExitCode() {
    return g_exit.exit_code;
}
uint32_t FaultAddress() {
    return g_exit.fault_address;
}
void SetFaultAddress(uint32_t address) {
    g_exit.fault_address = address;
}

void Exit(int code) {
    g_exit.exit_code = code;
    if (g_exit.faulting) EndAfterFault();
    RunExitHandlers();
    if (!g_exit.running) std::exit(code);  // no RunProgram to return to
    throw ProgramExit{code};
}

void Fault(int code, uint32_t address) {
    g_exit.faulting = true;
    g_exit.exit_code = code;
    g_exit.fault_address = address;
    EndAfterFault();
}

void SetFinalizer(void (*finalizer)(int code)) {
    g_exit.finalizer = finalizer;
}

int RunProgram(const std::function<int(const std::vector<std::string>&)>& main,
               const std::vector<std::string>& args) {
    g_exit.handlers.clear();
    g_exit.exit_code = 0;
    g_exit.fault_address = 0;
    g_exit.faulting = false;
    Init();
    g_exit.running = true;
    try {
        g_exit.exit_code = main(args);
        RunExitHandlers();
    } catch (const ProgramExit&) {
        // Exit has run the handlers and set the code.
    } catch (...) {
        g_exit.running = false;
        throw;
    }
    g_exit.running = false;
    int code = g_exit.exit_code;
    // DOS closes what the program left open.
    internal::CloseAllFiles();
    // What a program wrote to a floppy image is on it once the program ends.
    internal::FinishDiskImages();
    return code;
}

}  // namespace dos
