// Signals while the terminal is taken. SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGWINCH are handed to the reader thread, which acts on them in normal
// context. A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) is handled
// with async-signal-safe calls only: the terminal restored from its saved
// state, the last screen and a report written, then the signal raised again
// so the process dies of it. The DOS exit handlers are not run there: they
// may lock or allocate, which a crashed program cannot be trusted to do.
#pragma once

namespace terminal {

void InstallSignals();
void RestoreSignals();

}  // namespace terminal
