/*
 * Holds the single piano state; a reset zeroes its arrays too.
 */
#include "piano_state.h"

namespace piano {
namespace {
State g_state;
}

State& S() {
    return g_state;
}
void ResetPianoState() {
    g_state = State{};
}

}  // namespace piano
