#include "signals.h"

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"
#include "reader.h"
#include "restore.h"
#include "tty.h"

namespace terminal {
namespace {

const int kAsyncSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Run-time error numbers of the DOS run time for the host's crash signals.
constexpr int kFaultDivision = 200;
constexpr int kFaultProtection = 216;

struct Signals {
    struct sigaction old_async[std::size(kAsyncSignals)];
    struct sigaction old_crash[std::size(kCrashSignals)];
    std::vector<char> alt_stack;
    std::atomic<bool> crashing{false};
    // Where the program file is loaded, found beforehand: dladdr is no call
    // for a signal handler.
    uintptr_t program_base = 0;
};

Signals g_signals;

void OnAsyncSignal(int sig) {
    WakeFromSignal(sig);
}

uintptr_t InstructionOf(void* context) {
#if defined(__x86_64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
    return 0;
#endif
}

// A fixed buffer written by hand: no formatting call is safe here.
struct Line {
    char text[512];
    std::size_t n = 0;
    void Add(const char* s) {
        while (*s && n < sizeof text) text[n++] = *s++;
    }
    void Hex4(uint32_t v) {
        static const char kDigits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0 && n < sizeof text; shift -= 4)
            text[n++] = kDigits[(v >> shift) & 0xF];
    }
    void Decimal(unsigned v) {
        char digits[12];
        int d = 0;
        do {
            digits[d++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && d < 12);
        while (d > 0 && n < sizeof text) text[n++] = digits[--d];
    }
};

// The last screen as plain text, as DOS leaves it behind: trailing blanks
// and blank rows at the bottom left out.
void WriteLastScreen(int fd) {
    const pc::Cell* cells = pc::TextBuffer();
    int last_row = 0;
    for (int row = 0; row < pc::kRows; ++row)
        for (int col = 0; col < pc::kCols; ++col)
            if (cells[row * pc::kCols + col].ch != ' ' && cells[row * pc::kCols + col].ch != 0)
                last_row = row + 1;
    for (int row = 0; row < last_row; ++row) {
        int end = pc::kCols;
        while (end > 0 && (cells[row * pc::kCols + end - 1].ch == ' ' ||
                           cells[row * pc::kCols + end - 1].ch == 0))
            --end;
        Line line;
        for (int col = 0; col < end; ++col)
            line.Add(pc::Cp437ToUtf8(cells[row * pc::kCols + col].ch));
        line.Add("\n");
        WriteAll(fd, line.text, line.n);
    }
}

const char* SignalWords(int sig) {
    switch (sig) {
        case SIGSEGV: return "segmentation fault";
        case SIGBUS: return "bus error";
        case SIGFPE: return "arithmetic fault";
        case SIGILL: return "illegal instruction";
        default: return "abort";
    }
}

void WriteCrashReport(int fd, int sig, uintptr_t pc) {
    // As an offset into the program file, so that it means the same every run.
    if (pc >= g_signals.program_base) pc -= g_signals.program_base;
    auto address = static_cast<uint32_t>(pc);
    Line line;
    line.Add("\a");
    line.Add(program_invocation_short_name);
    if (sig == SIGABRT) {
        line.Add(": aborted\n");
    } else {
        line.Add(": run-time error ");
        line.Decimal(sig == SIGFPE ? kFaultDivision : kFaultProtection);
        line.Add(" at ");
        line.Hex4(address >> 16);
        line.Add(":");
        line.Hex4(address & 0xFFFF);
        line.Add(" (");
        line.Add(SignalWords(sig));
        line.Add(")\n");
    }
    WriteAll(fd, line.text, line.n);
}

void OnCrash(int sig, siginfo_t*, void* context) {
    int tty = Tty();
    // A fault while handling one only restores again and dies.
    if (!g_signals.crashing.exchange(true) && tty >= 0) {
        EmergencyRestore();
        WriteLastScreen(tty);
        WriteHeldForCrash();
        WriteCrashReport(tty, sig, InstructionOf(context));
    } else {
        EmergencyRestore();
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void InstallSignals() {
    g_signals.crashing = false;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&InstallSignals), &info) && info.dli_fbase)
        g_signals.program_base = reinterpret_cast<uintptr_t>(info.dli_fbase);

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnAsyncSignal;
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kAsyncSignals); ++i)
        sigaction(kAsyncSignals[i], &sa, &g_signals.old_async[i]);

    // Crash handlers run on their own stack (a stack overflow leaves none)
    // and may nest, so that a fault while reporting one still restores.
    g_signals.alt_stack.assign(1 << 16, 0);
    stack_t ss{};
    ss.ss_sp = g_signals.alt_stack.data();
    ss.ss_size = g_signals.alt_stack.size();
    sigaltstack(&ss, nullptr);
    struct sigaction crash {};
    sigemptyset(&crash.sa_mask);
    crash.sa_sigaction = OnCrash;
    crash.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &crash, &g_signals.old_crash[i]);
}

void RestoreSignals() {
    for (std::size_t i = 0; i < std::size(kAsyncSignals); ++i)
        sigaction(kAsyncSignals[i], &g_signals.old_async[i], nullptr);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &g_signals.old_crash[i], nullptr);
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
}

}  // namespace terminal
