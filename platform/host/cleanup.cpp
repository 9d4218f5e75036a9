#include "private/cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/host/output_file.h"

namespace host {
namespace internal {

namespace {

constexpr int kSlots = 16;
constexpr std::size_t kPathBytes = 4096;
// The signals that end a program by default; each removes the temporaries
// and then ends the program as it would have.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

struct Slot {
    volatile sig_atomic_t used = 0;
    char path[kPathBytes];
};

struct HostState {
    Slot slots[kSlots];
    std::mutex mutex;  // between threads; signals are held back as well
    bool handlers = false;
};

HostState g_host;

void RemoveAll() {
    for (Slot& s : g_host.slots)
        if (s.used) unlink(s.path);
}

void OnEndingSignal(int signal) {
    RemoveAll();
    // SA_RESETHAND put the default back: the signal ends the program as it
    // would have, once this handler returns.
    raise(signal);
}

void RemoveAtExit() {
    RemoveAll();
}

void InstallHandlers() {
    if (g_host.handlers) return;
    g_host.handlers = true;
    for (int signal : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0) continue;
        // A program that handles the signal itself keeps its handler (it
        // calls RemoveTemporaries); one that ignores it keeps ignoring it.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction act {};
        act.sa_handler = OnEndingSignal;
        act.sa_flags = SA_RESETHAND;
        sigfillset(&act.sa_mask);
        sigaction(signal, &act, nullptr);
    }
    // Past the file size limit a write fails with EFBIG instead of killing
    // the program with the temporary left behind.
    struct sigaction fsize {};
    if (sigaction(SIGXFSZ, nullptr, &fsize) == 0 && !(fsize.sa_flags & SA_SIGINFO) &&
        fsize.sa_handler == SIG_DFL)
        signal(SIGXFSZ, SIG_IGN);
    std::atexit(RemoveAtExit);
}

sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

SignalsHeld::SignalsHeld() {
    static_assert(sizeof(sigset_t) <= sizeof saved);
    const sigset_t set = EndingSet();
    pthread_sigmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(saved));
}

SignalsHeld::~SignalsHeld() {
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved), nullptr);
}

int RememberTemporary(const std::string& path) {
    if (path.size() >= kPathBytes) return -1;
    std::lock_guard lock(g_host.mutex);
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = g_host.slots[i];
        if (s.used) continue;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        s.used = 1;
        return i;
    }
    return -1;
}

void ForgetTemporary(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    std::lock_guard lock(g_host.mutex);
    g_host.slots[slot].used = 0;
}

}  // namespace internal

void RemoveTemporaries() {
    internal::RemoveAll();
}

}  // namespace host
