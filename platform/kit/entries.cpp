/*
 * Asks for keys, answers, text and numbers on one screen row. An entry saves the cursor, writes
 * its prompt, reads keys until it has an answer and puts the cursor back. Line and number entries
 * pair a Field, which knows the screen cells, with a LineEdit, which holds the text; RunEditor
 * draws the one from the other and feeds keys in until Return or Esc. The caller's text or value
 * changes only when the input is accepted. The one setting kept between calls is the upper-case
 * switch.
 */
#include "platform/kit/entries.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/kit/kit.h"
#include "platform/kit/line_edit.h"
#include "platform/kit/strings.h"
#include "platform/pc/pc.h"

namespace kit {
namespace {

// Cursor shapes: insert mode shows the usual underline, overtype a block.
constexpr uint8_t kInsertStart = 6, kOvertypeStart = 0, kCursorEnd = 7;
// The refusal text is 33 characters long, so a prompt and field above this limit are at least as
// wide as the message laid over them.
constexpr std::size_t kLongPromptLimit = 32;
const char* const kInvalidNumber = " Invalid number. Press any key...";

struct EntriesState {
    bool upper_case = false;
};
EntriesState g_state;

// The editing field on screen. Only the cells left of column 81 are used; a
// text longer than that scrolls sideways inside them.
struct Field {
    int row = 1;
    int col = 1;
    int cells = 0;
    uint8_t attr = 0x07;
    // Index of the text character shown in the leftmost cell.
    std::size_t scroll = 0;
};

Field MakeField(int row, int col, int length, uint8_t attr) {
    Field field;
    field.row = row;
    field.col = col;
    // A field at column 75 with length 10 gets 6 cells on an 80-column row, and one starting past
    // the row gets 0. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp requires.
    field.cells = std::clamp(pc::kCols + 1 - col, 0, std::max(length, 0));
    field.attr = attr;
    return field;
}

void DrawField(Field& field, const LineEdit& edit) {
    // A field without cells is not drawn, but its keys are still edited and accepted.
    if (field.cells <= 0 || field.row < 1 || field.row > pc::kRows) return;
    // The cursor may stand just after the field unless that is off the row.
    auto cap = static_cast<std::size_t>(std::min(field.cells, pc::kCols - field.col));
    // This test comes first: the sizes are unsigned, so the subtraction below would wrap round if
    // the cursor were left of the scroll position.
    if (edit.cursor < field.scroll) field.scroll = edit.cursor;
    // With 10 cells at column 20 and the cursor at 12, scroll becomes 2 and the cursor stands just
    // after the field. At column 71 the cap is 9, which keeps the cursor in column 80.
    if (edit.cursor - field.scroll > cap) field.scroll = edit.cursor - cap;
    for (int i = 0; i < field.cells; ++i) {
        std::size_t index = field.scroll + static_cast<std::size_t>(i);
        uint8_t ch = index < edit.text.size() ? static_cast<uint8_t>(edit.text[index]) : ' ';
        pc::CellAt(field.row, field.col + i) = pc::Cell{ch, field.attr};
    }
    int cursor_col = field.col + static_cast<int>(edit.cursor - field.scroll);
    pc::SetCursor(pc::CursorState{field.row, std::min(cursor_col, pc::kCols),
                                  edit.insert ? kInsertStart : kOvertypeStart, kCursorEnd, true});
}

// The field is redrawn before each key, so the screen shows the result of the key before. Nothing
// is redrawn after Return or Esc.
EditOutcome RunEditor(Field& field, LineEdit& edit) {
    for (;;) {
        DrawField(field, edit);
        EditOutcome outcome = ApplyEditKey(edit, ReadWholeKey());
        if (outcome != EditOutcome::kEditing) return outcome;
    }
}

// A whole number with an optional sign, as the run time's Val reads it into
// a 32-bit integer.
bool ParseWholeNumber(const std::string& text, int64_t& number) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Empty text and a lone sign are refused here.
    if (i == text.size()) return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
        // Checked at each digit, so n cannot overflow however long the text is. One more than the
        // largest positive value passes for now, because -2147483648 is valid; without the minus
        // sign it is refused below.
        if (n > 2147483648LL) return false;
    }
    n = negative ? -n : n;
    if (n > 2147483647LL) return false;
    number = n;
    return true;
}

// Shows the refusal over prompt and field, waits for a key and puts back
// what was under it.
void ShowInvalidNumber(int row, int col, std::size_t length, uint8_t attr) {
    if (row < 1 || row > pc::kRows || col < 1 || col > pc::kCols) return;
    std::array<pc::Cell, pc::kCols> under{};
    for (int c = 1; c <= pc::kCols; ++c)
        under[static_cast<std::size_t>(c - 1)] = pc::CellAt(row, c);
    std::string message = kInvalidNumber;
    message.resize(std::max(length, message.size()), ' ');
    // Padded first to cover prompt and field, then cut at the row's end: from column 60 at most 21
    // characters remain.
    message.resize(std::min(message.size(), static_cast<std::size_t>(pc::kCols + 1 - col)));
    WriteAt(row, col, attr, message);
    pc::CursorState cursor = pc::GetCursor();
    pc::ShowCursor(false);
    ReadWholeKey();
    for (int c = 1; c <= pc::kCols; ++c)
        pc::CellAt(row, c) = under[static_cast<std::size_t>(c - 1)];
    pc::SetCursor(cursor);
}

void WritePrompt(int row, int col, uint8_t attr, const std::string& prompt) {
    // Clipped at the row's end so the field's row is the only one written.
    if (col < 1 || col > pc::kCols) return;
    // The check above keeps this count at 1 or more; a negative one would turn into a huge length.
    WriteAt(row, col, attr, prompt.substr(0, static_cast<std::size_t>(pc::kCols + 1 - col)));
}

}  // namespace

KeySet KeysOf(std::string_view chars) {
    KeySet keys;
    // KeyEntry capitalises a typed letter before it looks it up, so a small letter put into the
    // set as it is would never match.
    for (char c : chars) keys.set(static_cast<uint8_t>(UpCase(c)));
    return keys;
}

KeySet AnyKey() {
    return KeySet{}.set();
}

uint8_t KeyEntry(const std::string& prompt, int row, int col, uint8_t colour,
                 const KeySet& accepted) {
    CursorShape saved = SaveCursor();
    WritePrompt(row, col, colour, prompt + " ");
    int blank_col = std::min(col + static_cast<int>(prompt.size()), pc::kCols);
    pc::SetCursor(pc::CursorState{row, blank_col, saved.start_line, saved.end_line, true});
    int code = 0;
    for (;;) {
        Key key = ReadWholeKey();
        // Characters and extended keys share one range: code 200 is both character 200 and the Up
        // key (128 + 72).
        code = key.ch == 0 ? ExtendedKey(key.scan)
                           : static_cast<uint8_t>(UpCase(static_cast<char>(key.ch)));
        if (Accepts(accepted, code)) break;
    }
    RestoreCursor(saved);
    return static_cast<uint8_t>(code);
}

bool YesNoEntry(const std::string& prompt, int row, int col, uint8_t colour, char default_answer) {
    char answer = UpCase(default_answer);
    KeySet keys = KeysOf("YN");
    std::string shown = prompt;
    bool has_default = answer == 'Y' || answer == 'N';
    if (has_default) {
        shown += std::string(" [") + answer + "]";  // the entry adds the blank after it
        keys.set(kCharReturn);
    }
    uint8_t key = KeyEntry(shown, row, col, colour, keys);
    // Return is in the set only when there is a default, so answer is Y or N here.
    if (key == kCharReturn) return answer == 'Y';
    return key == 'Y';
}

void LineEntry(const std::string& prompt, int row, int col, int max_length, uint8_t prompt_colour,
               uint8_t text_colour, bool& escaped, std::string& text) {
    CursorShape saved = SaveCursor();
    WritePrompt(row, col, prompt_colour, prompt);
    // The field begins right after the prompt; a blank between them has to be part of the prompt.
    Field field = MakeField(row, col + static_cast<int>(prompt.size()), max_length, text_colour);
    LineEdit edit =
        StartLineEdit(text, static_cast<std::size_t>(std::max(max_length, 0)), g_state.upper_case);
    if (RunEditor(field, edit) == EditOutcome::kAccepted) {
        text = TrimBlanks(edit.text);
        escaped = false;
    } else {
        escaped = true;
    }
    RestoreCursor(saved);
}

void NumberEntry(const std::string& prompt, int row, int col, int width, uint8_t prompt_colour,
                 uint8_t text_colour, int32_t low, int32_t high, bool& escaped, uint16_t& value) {
    CursorShape saved = SaveCursor();
    WritePrompt(row, col, prompt_colour, prompt);
    Field field = MakeField(row, col + static_cast<int>(prompt.size()), width, text_colour);
    auto length = static_cast<std::size_t>(std::max(width, 0));
    LineEdit edit = StartLineEdit(std::to_string(value), length, false);
    // A refused number leaves edit as it is, so the user goes on with the typed text.
    for (;;) {
        if (RunEditor(field, edit) == EditOutcome::kEscaped) {
            escaped = true;
            // The screen still shows the abandoned typing, so the unchanged value is drawn over it
            // from a fresh edit.
            LineEdit old = StartLineEdit(std::to_string(value), length, false);
            field.scroll = 0;
            DrawField(field, old);
            break;
        }
        int64_t number = 0;
        bool ok = ParseWholeNumber(TrimBlanks(edit.text), number);
        // Equal limits switch the range check off.
        if (ok && low != high) ok = number >= low && number <= high;
        if (ok) {
            // Keeps the lowest 16 bits: 70000 is stored as 4464 and -1 as 65535.
            value = static_cast<uint16_t>(static_cast<uint64_t>(number) & 0xFFFF);
            escaped = false;
            break;
        }
        std::size_t shown = prompt.size() + length + 1;
        if (shown > kLongPromptLimit) {
            ShowInvalidNumber(row, col, shown, text_colour);
        } else {
            Beep();
        }
    }
    RestoreCursor(saved);
}

void SetLineEntryUpperCase(bool on) {
    g_state.upper_case = on;
}
bool LineEntryUpperCase() {
    return g_state.upper_case;
}
void ResetEntries() {
    g_state = EntriesState{};
}

}  // namespace kit
