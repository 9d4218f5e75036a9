// The real PC for the DOS programs in a desktop window of its own (SDL2, on
// X11 or Wayland): the 80x25 text screen drawn with the PC's VGA font and
// colours, keys by their position with every press and release, the
// typematic repeat made from what is held, the speaker through the audio
// backend on the same timeline as in the terminal. Console output (what DOS
// writes) goes onto the screen as the BIOS teletype shows it.
//
// A program's main reads:
//   if (window::WindowWanted(argc, argv))
//       return window::RunDosProgram(Main, argc, argv, "MELODECK");
//   return terminal::RunDosProgram(Main, argc, argv);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace window {

// Whether to run in the window: `--window` on the command line (taken out
// of argv), else ZEN_SCREEN=window or terminal, else the terminal when one
// is attached and the window when a display is there (a desktop launcher)
// and standard input is not a pipe or a file.
bool WindowWanted(int& argc, char** argv);

// Opens the window and installs the machine and console. False, with a
// message on standard error, when there is no display or no font.
bool Start(const std::string& title);
// Closes the window. What the program wrote to standard output meanwhile
// (shown on the screen) is then written to the terminal it was started from.
void Stop(int exit_code);

// Start, dos::RunProgram(main, argv[1..]), Stop. When a SIGTERM or SIGHUP
// ended the program, the process then ends by that signal.
int RunDosProgram(const std::function<int(const std::vector<std::string>&)>& main, int argc,
                  char** argv, const std::string& title);

// What the window did since Start, for benchmarks and tests.
struct Stats {
    uint64_t presents = 0;  // pictures shown
    uint64_t uploads = 0;   // texture updates
    uint64_t wakeups = 0;   // times the window's thread woke
    int scale = 0;          // the picture's scale now
};
Stats CurrentStats();

// When the last key event reached the PC (microseconds on the audio
// backend's clock), for the benchmark of key to tone.
uint64_t LastKeyUs();

}  // namespace window
