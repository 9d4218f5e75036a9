// The virtual machine for tests: runs a real program loop on its own thread
// against a virtual PC. Time passes only by the program's delays and by the
// test's waits, so runs are exact. The test schedules keys on a timeline,
// then Run() lets the program go until it waits for input with nothing left
// to deliver (or ends); then the test looks at the screen, tones and files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm {

using Program = std::function<int(const std::vector<std::string>& args)>;

// Installs the virtual PC and console, starts `program` through
// dos::RunProgram and runs it until it first waits for input or ends.
void Start(const Program& program, const std::vector<std::string>& args = {});
// Ends a program that still runs (as a break) and uninstalls the machine.
void Stop();
// The user's state folder (XDG_STATE_HOME) of the programs started from now
// on; "" (the default) gives each start a fresh empty one, removed at Stop.
void SetStateHome(const std::string& folder);

// ---- scheduling (at the script time, which starts at the clock's now) ----
void Press(uint8_t scan);                  // make code plus the keystroke the US layout gives
void Release(uint8_t scan);                // break code
void Tap(uint8_t scan);                    // press and release
void Keystroke(uint8_t ch, uint8_t scan);  // a BIOS keystroke with no make/break
void Type(const std::string& text);        // a tap for each character (US layout)
void Wait(uint32_t ms);                    // script time moves on
void Break();                              // Ctrl+Break
// Lets the program run until it waits for input with no event left, or ends.
void Run();
// A program that polls for keys between delays never waits for input; with
// this on, a delay with no event left also hands the turn back to the test.
// (Off by default: a tune's playback then runs to its end in one Run.)
void SetDelaysYield(bool on);

// ---- looking --------------------------------------------------------------
bool Ended();
int ExitCode();
uint64_t NowMs();               // virtual milliseconds since Start
std::string RowText(int row1);  // the row's characters as UTF-8
std::string ScreenText();       // all 25 rows joined with '\n'
uint8_t AttrAt(int row1, int col1);
uint8_t CharAt(int row1, int col1);
struct Tone {
    uint64_t at_ms;
    uint32_t hz;  // 0 = silence
};
const std::vector<Tone>& Tones();  // every change of the speaker
void ClearTones();
std::string Stdout();  // what the program wrote to standard output
std::string Screen();  // what it wrote straight to the screen (console programs)
// Console input for ReadLine/ReadKey; given before Start, the program reads
// it from the start. Stop drops what is left.
void SetStdin(const std::string& text);

}  // namespace vm
