// The tune editor's status line, screen row 1: clearing it, one-key and
// yes/no questions, editor keys, numbers written in place, the error tone
// and message, the silent digit read and the "changing" notice. The dialog
// colours live here too; the file dialogs use them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/entries.h"

namespace tune {

struct DialogColourSet {
    uint8_t highlight = 0x71;
    uint8_t normal = 0x1E;
    uint8_t secondary = 0x17;
};
void SetDialogColours(uint8_t highlight, uint8_t normal, uint8_t secondary);
const DialogColourSet& DialogColours();

// Cursor to row 1, column 1, the colour made current, row 1 cleared in it.
void ClearStatusLine(uint8_t colour);

// The key entry between two clears of the status line. Returns a capital
// letter or another character, or 128 plus the scan code of an extended key.
uint8_t AskKey(const std::string& prompt, int row, int col, uint8_t prompt_colour,
               uint8_t after_colour, const kit::KeySet& accepted);
bool AskYesNo(const std::string& prompt, int row, int col, uint8_t prompt_colour,
              uint8_t after_colour, char default_answer);

// A character key gives (character, 0); an extended key gives (0, scan).
struct EditorKey {
    uint8_t ch = 0;
    uint8_t scan = 0;
};
EditorKey ReadEditorKey();

// The unsigned value right-aligned in `width` cells ending at right_col,
// straight into screen memory; the cursor stays.
void WriteNumberRight(int right_col, int row, uint8_t colour, int width, uint16_t value);

bool HasWildcards(const std::string& name);

// F# of octave 3 for 200 ms, then silence.
void ErrorTone();
// The tone, then the message and "  Press a key." on the status line until a
// key comes; keys typed ahead are dropped.
void ShowErrorAndWait(const std::string& message);

// Reads keys (letters as capitals, extended keys as 128 plus the scan code)
// until one is in the set; nothing is shown.
uint8_t ReadDigitKey(const kit::KeySet& accepted);

// "... changing ..." at the cursor, the highlight colour made current, and
// the tune counts as changed.
void ShowChanging();

// Back to the start state. For tests.
void ResetDialogs();

}  // namespace tune
