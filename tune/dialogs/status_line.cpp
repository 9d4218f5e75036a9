/*
 * Asks questions, shows messages and writes numbers through the kit's screen and keyboard
 * routines. AskKey and AskYesNo take the same path: clear row 1 in the prompt colour, let the kit
 * ask, clear it again in the after colour, then hand back the answer. The colour set in g_state is
 * the only state kept here; error messages and the changing notice read it when they run, so
 * SetDialogColours affects later output and repaints nothing.
 */
#include "tune/dialogs/status_line.h"

#include <algorithm>

#include "platform/kit/kit.h"
#include "platform/kit/line_edit.h"
#include "platform/kit/strings.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace tune {
namespace {

// F# of octave 3.
constexpr int kErrorPitch = 7, kErrorOctave = 3;

struct DialogState {
    DialogColourSet colours;
};
DialogState g_state;

}  // namespace

void SetDialogColours(uint8_t highlight, uint8_t normal, uint8_t secondary) {
    g_state.colours = DialogColourSet{highlight, normal, secondary};
}

const DialogColourSet& DialogColours() {
    return g_state.colours;
}

void ClearStatusLine(uint8_t colour) {
    kit::GotoXY(1, 1);
    kit::SetTextColour(colour);
    kit::ClearToEndOfLine();
}

uint8_t AskKey(const std::string& prompt, int row, int col, uint8_t prompt_colour,
               uint8_t after_colour, const kit::KeySet& accepted) {
    ClearStatusLine(prompt_colour);
    uint8_t key = kit::KeyEntry(prompt, row, col, prompt_colour, accepted);
    ClearStatusLine(after_colour);
    return key;
}

bool AskYesNo(const std::string& prompt, int row, int col, uint8_t prompt_colour,
              uint8_t after_colour, char default_answer) {
    ClearStatusLine(prompt_colour);
    bool yes = kit::YesNoEntry(prompt, row, col, prompt_colour, default_answer);
    ClearStatusLine(after_colour);
    return yes;
}

EditorKey ReadEditorKey() {
    kit::Key key = kit::ReadWholeKey();
    return EditorKey{key.ch, key.scan};
}

// With right_col 10, width 5 and value 42 the text is padded to "   42" and starts at column 10 -
// 5 + 1 = 6.
void WriteNumberRight(int right_col, int row, uint8_t colour, int width, uint16_t value) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    // A number wider than its field still ends at the right column.
    int first_col = right_col - static_cast<int>(text.size()) + 1;
    // Digits left of the screen are cut: 12345 ending at column 3 would start at -1, so two
    // characters go and "345" starts at column 1.
    if (first_col < 1) {
        text.erase(0, static_cast<std::size_t>(1 - first_col));
        first_col = 1;
    }
    // The max keeps a start beyond the right edge from giving a negative count, which as a size_t
    // would be huge and cut nothing.
    if (right_col > pc::kCols) {
        std::size_t keep = static_cast<std::size_t>(std::max(0, pc::kCols - first_col + 1));
        text.resize(std::min(text.size(), keep));
    }
    kit::WriteAt(row, first_col, colour, text);
}

bool HasWildcards(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

void ErrorTone() {
    kit::Sound(ToneFrequency(kErrorPitch, kErrorOctave));
    for (int i = 0; i < 10; ++i) {
        kit::Delay(10);
        kit::Delay(10);
    }
    kit::NoSound();
}

void ShowErrorAndWait(const std::string& message) {
    ErrorTone();
    ClearStatusLine(g_state.colours.highlight);
    kit::Write(message + "  Press a key.");
    WaitKey();
    ClearStatusLine(g_state.colours.normal);
}

uint8_t ReadDigitKey(const kit::KeySet& accepted) {
    for (;;) {
        kit::Key key = kit::ReadWholeKey();
        // A character of 0 marks an extended key, so only real characters are put through UpCase.
        int code = key.ch == 0 ? kit::ExtendedKey(key.scan)
                               : static_cast<uint8_t>(kit::UpCase(static_cast<char>(key.ch)));
        if (kit::Accepts(accepted, code)) return static_cast<uint8_t>(code);
    }
}

void ShowChanging() {
    kit::Write("... changing ...");
    // Set after the write, so the notice itself keeps the colour that was current before.
    kit::SetTextColour(g_state.colours.highlight);
    Tune().saved = false;
}

void ResetDialogs() {
    g_state = DialogState{};
}

}  // namespace tune
