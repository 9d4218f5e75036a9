// The DOS console while the program's screen is up: standard output and
// warnings wait for the normal screen, keys come as BIOS keystrokes, lines
// are edited with an echo at the cursor.
#pragma once

#include <string>

#include "platform/dos/console.h"

namespace terminal {

const dos::Console& TerminalConsole();
// From now until WriteLeftovers, standard output and warnings wait.
void HoldOutput();
void HoldWarning(const std::string& text);
// What the program left for the normal screen: its last screen after a
// failure (a non-zero exit code), then what it wrote meanwhile.
void WriteLeftovers(int exit_code);
// The same text from a crash handler (async-signal-safe): what the program
// wrote while its screen was up, as far as 64 KB hold it.
void WriteHeldForCrash();

}  // namespace terminal
