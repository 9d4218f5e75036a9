// The real PC for the DOS text-mode programs: the screen on the terminal's
// alternate screen, keys from the terminal (kitty keyboard protocol where
// the terminal has it, legacy sequences otherwise), the speaker through the
// audio backend, and a delay that keeps to an ideal timeline.
//
// A program's main reads:
//   int main(int argc, char** argv) { return terminal::RunDosProgram(Main, argc, argv); }
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace terminal {

// Takes over the terminal and installs the machine and console. False, with
// a message on standard error, when there is no terminal to take.
bool Start();
// Gives the terminal back as it was. Text the program wrote to standard
// output meanwhile comes out after; with a non-zero exit code the last
// screen is printed on the normal screen first, as DOS leaves it behind.
void Stop(int exit_code);

// Start, dos::RunProgram(main, argv[1..]), Stop. When a SIGTERM or SIGHUP
// ended the program, the process then ends by that signal.
int RunDosProgram(const std::function<int(const std::vector<std::string>&)>& main, int argc,
                  char** argv);

// How this terminal gives releases: true when it reports them (kitty), false
// when they are inferred from the key repeat.
bool ReleasesReported();
// The keyboard repeat timing the inference goes by, and where it came from
// ("delay 660 ms, rate 25/s, from the X server").
std::string RepeatTimingText();

}  // namespace terminal
