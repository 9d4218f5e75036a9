// Giving the terminal back as it was. Each mode the backend changes is taken
// together with the sequence that undoes it; the undo bytes are also kept as
// plain bytes, so that a signal handler can write them.
#pragma once

namespace terminal {

// Saves the terminal's line settings; false when it is no terminal.
bool SaveTerminal(int tty);
// Raw mode for key-by-key input.
void RawModeOn();
int Tty();
// Writes `on` now; `off` undoes it at the end.
void Step(const char* on, const char* off);
// The kitty flags the terminal says are in force: they were pushed, so the
// end pops them (an answer that came after the start-up wait counts too).
void KittyFlagsConfirmed(int flags);
// Modes back in reverse order, late replies and releases drained so none
// reaches the shell, then the saved line settings. Normal context only.
void RestoreTerminal();
// The same from a signal handler: async-signal-safe calls only, no drain.
void EmergencyRestore();
// Closes the terminal after RestoreTerminal.
void ReleaseTerminal();

}  // namespace terminal
