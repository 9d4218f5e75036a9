// The reader thread: takes the terminal's bytes as they come, decodes them,
// delivers the PC's key events (inferring releases on time where the
// terminal gives none) and acts on the wake bytes that signal handlers and
// Stop write to its pipe. What the program thread needs of it is read here.
#pragma once

#include <cstdint>
#include <string>

#include "held_keys.h"

namespace terminal {

// The pipe that wakes the reader; false with the reason.
bool OpenWakePipe(std::string& error);
// too_small: the terminal is smaller than the screen (keys are dropped
// until it is resized).
void StartReader(const RepeatTiming& timing, bool too_small);
// Waits up to ms for the answer to the start-up query; false when none came.
bool WaitForDetection(int ms);
// How long a terminal that does not answer can hold anything up.
constexpr int kDetectTimeoutMs = 1000;
// Ends the thread and closes the pipe.
void StopReader();
// From a signal handler: hands the signal to the reader. Async-signal-safe.
void WakeFromSignal(int sig);

bool ReleasesReported();
const RepeatTiming& Timing();
// When the reader last delivered a key (audio clock).
uint64_t LastInputUs();
// Breaks so far (Ctrl+Break, SIGINT, the ending signals).
uint64_t Breaks();
// The terminal was resized since the last TakeResized.
bool Resized();
bool TakeResized();
// A keystroke found the type-ahead full since the last call.
bool TakeBeep();
bool HungUp();
// SIGTERM, SIGHUP or SIGQUIT that ends the program; 0 for none.
int EndSignal();

}  // namespace terminal
