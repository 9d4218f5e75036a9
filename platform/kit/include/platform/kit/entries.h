// The kit's entries on a screen row: one key out of a set, yes or no, a line
// of text with the line editor, and a whole number within a range. Rows and
// columns are 1-based screen positions; prompts and fields are written
// straight into screen memory.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

// Keys of a key entry: a character code, or 128 plus the scan code of an
// extended key. Letters are tested as capitals.
using KeySet = std::bitset<256>;
constexpr int ExtendedKey(uint8_t scan) {
    return 128 + scan;
}
KeySet KeysOf(std::string_view chars);
// Whether a key code (a character, or 128 plus a scan code) is in the set;
// extended keys past scan code 127 (Ctrl+PgUp, F11, ...) never are.
inline bool Accepts(const KeySet& keys, int code) {
    return code >= 0 && code < static_cast<int>(keys.size()) &&
           keys.test(static_cast<std::size_t>(code));
}
KeySet AnyKey();

// Writes the prompt and one blank at (row, col) in the colour, puts the
// visible cursor on that blank and reads keys until one is in the set; the
// key is not echoed. The cursor is as before afterwards.
uint8_t KeyEntry(const std::string& prompt, int row, int col, uint8_t colour,
                 const KeySet& accepted);

// With a default of Y or N (either case) the prompt gets " [Y] " or " [N] "
// and Return stands for the default; with any other default only Y and N
// answer. True for Y.
bool YesNoEntry(const std::string& prompt, int row, int col, uint8_t colour, char default_answer);

// The prompt in the prompt colour, then a field of max_length cells in the
// text colour pre-filled with the text. Return stores the text without blanks
// at either end; Esc keeps the text as it was and sets escaped. The cursor's
// position and shape are restored when the entry ends.
void LineEntry(const std::string& prompt, int row, int col, int max_length, uint8_t prompt_colour,
               uint8_t text_colour, bool& escaped, std::string& text);

// A line entry of width cells pre-filled with the value. The typed text must
// be a whole number, within low..high unless low equals high (then any whole
// number, and its lowest 16 bits are stored). A refusal shows
// " Invalid number. Press any key..." over prompt and field when they are
// longer than 32 cells together (plus one), else beeps; editing goes on.
// Esc keeps the value, sets escaped and shows the old value again.
void NumberEntry(const std::string& prompt, int row, int col, int width, uint8_t prompt_colour,
                 uint8_t text_colour, int32_t low, int32_t high, bool& escaped, uint16_t& value);

// When on, the line entry turns letters into capitals as they are typed.
void SetLineEntryUpperCase(bool on);
bool LineEntryUpperCase();

// Back to the start state (upper-casing off). For tests.
void ResetEntries();

}  // namespace kit
