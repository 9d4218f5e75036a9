// The PC the DOS text-mode programs run on: the 80x25 text screen with its
// cursor and mode-control register, the keyboard (scan codes through a hook
// on the keyboard interrupt, and the BIOS keystroke queue), the speaker and
// the millisecond delay. The state lives here; a backend (machine.h) shows
// the screen, delivers keys, sounds tones and keeps time.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kRows = 25;
constexpr int kCols = 80;

// One cell of the text buffer: CP437 character, colour attribute.
struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};
static_assert(sizeof(Cell) == 2, "a text cell is two bytes, as in adapter memory");

// ---- text screen ------------------------------------------------------------------

// The text buffer (B800:0000 or B000:0000), row-major, 0-based.
Cell* TextBuffer();
inline Cell& CellAt(int row1, int col1) {
    return TextBuffer()[(row1 - 1) * kCols + (col1 - 1)];
}

// BIOS video mode: 3 (colour text) or 7 (monochrome text).
int VideoMode();
void SetVideoMode(int mode);
bool IsCgaDisplay();

// Mode-control register (0x3D8 / 0x3B8). Bit 5 set = blinking, clear = bright
// backgrounds.
void WriteModeControl(uint8_t value);
uint8_t ModeControl();
inline bool BlinkEnabled() {
    return (ModeControl() & 0x20) != 0;
}

// Video BIOS 0xFE: shadow buffer of a multitasker; with none, the buffer
// itself. 0xFF: tells a multitasker to update `cells` cells; none here.
Cell* MultitaskerShadowBuffer(Cell* buffer);
void MultitaskerUpdate(Cell* buffer, int cells);

// Cursor: 1-based position; shape as start and end scan lines (CGA 6..7).
struct CursorState {
    int row = 1;
    int col = 1;
    uint8_t start_line = 6;
    uint8_t end_line = 7;
    bool visible = true;
};
CursorState GetCursor();
void SetCursor(const CursorState& cursor);
void MoveCursor(int row1, int col1);
void ShowCursor(bool visible);

// ---- keyboard ------------------------------------------------------------------

// The keyboard interrupt hook: run for every make and break code, before the
// keystroke reaches the BIOS queue. Inside it, ReadKeyboardPort gives the
// scan byte (bit 7 set = release).
using KeyboardHook = void (*)();
void InstallKeyboardHook(KeyboardHook hook);
void RemoveKeyboardHook();
uint8_t ReadKeyboardPort();

// Interrupts off and on around data the hook shares with the program.
void DisableInterrupts();
void EnableInterrupts();

// BIOS keystrokes: ch is the character, 0 for an extended key (then scan
// tells the key).
struct Keystroke {
    uint8_t ch = 0;
    uint8_t scan = 0;
};
bool KeyWaiting();
// Waits for a keystroke and takes it.
Keystroke ReadKeystroke();
// Waits until the next keyboard interrupt (or one that came since the last
// wait) or a waiting keystroke, without using the processor. Programs with
// their own event queue idle here.
void WaitForInterrupt();
// Runs each time the program is about to wait for input (ReadKeystroke,
// WaitForInterrupt): for work done while the user is thinking. nullptr: none.
void SetIdleHook(void (*hook)());

// ---- speaker and time ----------------------------------------------------------

void Sound(uint32_t hz);
void NoSound();
void Delay(uint32_t ms);

// Time of day in hundredths of a second since midnight.
uint32_t TimeOfDayHundredths();

}  // namespace pc
