// The screen and keyboard kit the two DOS text-mode programs are built on:
// a text window with a current colour and cursor, direct writes and
// recolouring of cells, key reading with extended codes, tone and delay.
// Rows and columns are 1-based screen positions. The entries (key, yes/no,
// line, number) are in entries.h; SetExtension in strings.h.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// ---- window and standard text output ---------------------------------------------
// Restricts output and clearing to a rectangle (screen coordinates).
void Window(int left, int top, int right, int bottom);
void FullWindow();
// Current text colour used by Write, ClearScreen and ClearToEndOfLine.
void SetTextColour(uint8_t attr);
uint8_t TextColour();
// Cursor inside the window: 1-based, counted from the window's top left.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
void ClearScreen();       // the window, in the current colour; cursor to its top left
void ClearToEndOfLine();  // from the cursor to the window's right edge
// Standard text output at the cursor in the current colour; wraps and
// scrolls inside the window; CR, LF, BS and BEL (a beep) are handled.
void Write(const std::string& text);
void WriteLine(const std::string& text);

// ---- direct screen writes (the cursor does not move) ---------------------------------
void WriteAt(int row, int col, uint8_t attr, const std::string& text);
void Recolour(int row, int col, int count, uint8_t attr);

// ---- cursor -------------------------------------------------------------------------
struct CursorShape {
    int row = 1, col = 1;
    uint8_t start_line = 6, end_line = 7;
    bool visible = true;
};
CursorShape SaveCursor();
void RestoreCursor(const CursorShape& cursor);
void HideCursor();
void ShowCursor();

// ---- keys -------------------------------------------------------------------------
bool KeyPressed();
// A character, or 0 followed (on the next call) by the scan code of an
// extended key.
uint8_t ReadKey();

// ---- speaker ----------------------------------------------------------------------
void Sound(uint32_t hz);
void NoSound();
void Delay(uint32_t ms);
// The short warning beep (what BEL gives through Write).
void Beep();

// ---- lifetime -----------------------------------------------------------------------
// Start-up: full window, colour 0x07, cursor where the screen has it.
void Init();
// At exit: the screen as the program found it (colour 0x07, cursor shown,
// full window).
void RestoreScreen();
// Whether Write and its scrolling go straight into the text buffer rather
// than through the BIOS. Here they always do; the setting is kept for the
// programs that ask for it.
void SetStraightWrites(bool on);

}  // namespace kit
