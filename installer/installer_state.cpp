#include "installer/installer_state.h"

namespace installer {

namespace {
State gState;
}

std::atomic<uint8_t> gLastScan{kNoScan};

State& S() {
    return gState;
}

void CloseTarget() {
    if (gState.found && gState.file >= 0) dos::Close(gState.file);
    gState.found = false;
    gState.file = -1;
}

void ResetState() {
    CloseTarget();
    gState = State{};
    gLastScan.store(kNoScan);
}

}  // namespace installer
