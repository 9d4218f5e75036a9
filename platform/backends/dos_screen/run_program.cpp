/*
 * Turns uncaught C++ exceptions into run-time errors, and a noted signal number into the process's
 * own end by that signal.
 */
#include "platform/backends/dos_screen/run_program.h"

#include <signal.h>

#include <new>

#include "platform/dos/program.h"

namespace dos_screen {
namespace {

// Run-time error numbers of the DOS run time.
constexpr int kFaultHeapOverflow = 203;
constexpr int kFaultUnhandled = 217;

}  // namespace

int RunCaught(const std::function<int(const std::vector<std::string>&)>& main,
              const std::vector<std::string>& args) {
    try {
        return dos::RunProgram(main, args);
    } catch (const std::bad_alloc&) {
        dos::Fault(kFaultHeapOverflow, 0);
    } catch (...) {
        dos::Fault(kFaultUnhandled, 0);
    }
}

void EndBySignal(int sig) {
    if (sig == 0) return;
    // The default action must be back before the raise, or an installed handler would take the
    // signal instead.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace dos_screen
