/*
 * Owns the run's single state and the shared scan byte; ResetState closes the target before its
 * handle is overwritten.
 */
#include "installer/installer_state.h"

namespace installer {

namespace {
State g_state;
}

std::atomic<uint8_t> g_last_scan{kNoScan};

State& S() {
    return g_state;
}

void CloseTarget() {
    if (g_state.found && g_state.file >= 0) dos::Close(g_state.file);
    g_state.found = false;
    g_state.file = -1;
}

void ResetState() {
    CloseTarget();
    g_state = State{};
    g_last_scan.store(kNoScan);
}

}  // namespace installer
