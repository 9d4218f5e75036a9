// The temporaries open now, kept where a signal handler can reach them
// without allocating or locking.
#pragma once

#include <string>

namespace host::internal {

// Saves the path (with the ending signals held back, so that a signal
// never sees half of it) and makes sure the handlers are in place. -1 when
// every place is taken or the path is too long.
int RememberTemporary(const std::string& path);
void ForgetTemporary(int slot);

// The ending signals held back while it lives: a temporary made and
// remembered, or renamed and forgotten, as one step.
struct SignalsHeld {
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    unsigned char saved[128];  // a sigset_t
};

}  // namespace host::internal
