// The DOS console's input on a real screen: keys and lines from the PC
// keyboard's BIOS keystrokes, or standard input as it stands when it is
// redirected. The backend says which and shows the echo.
#pragma once

#include <cstdint>
#include <string>

namespace dos_screen {

// Forgets a half-read extended key: at a backend's start.
void ResetInput();
// One key as DOS function 08h gives it: an extended key gives 0 and then
// its scan code. false at the end of redirected input.
bool ReadKey(uint8_t& key, bool redirected);
// A line as DOS's buffered input edits it, at most 127 characters. echo
// shows each character taken, 8 for a backspace that took one back and
// '\r' for the Enter that ends the line.
bool ReadLine(std::string& line, bool redirected, void (*echo)(uint8_t ch));

}  // namespace dos_screen
