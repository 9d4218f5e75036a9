// The keyboard's repeat delay and rate, which the release inference of a
// terminal without releases goes by. Looked for in this order:
// KEY_REPEAT_DELAY_MS / KEY_REPEAT_RATE (what the user says wins), the Linux
// console's keyboard when the terminal is one, the X server's keyboard
// settings when DISPLAY reaches one (as `xset q` shows them), else the X
// server's defaults.
#pragma once

#include <string>

#include "held_keys.h"

namespace terminal {

struct FoundTiming {
    RepeatTiming timing;
    std::string from;     // "the X server", "the environment and the defaults", ...
    std::string warning;  // a variable that was not a number in range
};

// Variables as given (null = unset): fills what they set, warns about the rest.
void TimingFromEnvironment(const char* delay, const char* rate, FoundTiming& found, bool& delay_set,
                           bool& rate_set);

FoundTiming FindRepeatTiming(int tty);

}  // namespace terminal
