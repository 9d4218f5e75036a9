// The merge's error screens: a stored page, the figures written into it,
// the alert, a key, and the cursor back as a block.
#include <string>

#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "merge_state.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/dialogs/file_dialogs.h"
#include "tune/dialogs/status_line.h"

namespace tune {
namespace {

constexpr int kHarmonyInfoPage = 17;
constexpr int kGcdErrorPage = 18;
constexpr int kTotalLengthPage = 19;
constexpr int kNoteLengthPage = 20;
constexpr int kNoteCountPage = 21;
constexpr int kVoiceColumn = 39;  // where "VOICE #" stands

// Builds the character from '0' + value, so it holds for 0 to 9 only; voice numbers and voice
// counts stay within kMaxVoices, which is 4.
void WriteDigit(int row, int col, int value) {
    kit::WriteAt(row, col, kMergeFigureColour, std::string(1, static_cast<char>('0' + value)));
}

// The pages' prose colour, as page19.txt and page21.txt paint it.
constexpr uint8_t kPageTextColour = 0x17;

// The rows of the voices not in the merge say nothing: no "VOICE #" without
// a figure.
void BlankVoiceRows(int voices, int width) {
    const uint8_t attr =
        dosui::Monochrome() ? dosui::MonochromeAttribute(kPageTextColour) : kPageTextColour;
    for (int v = voices + 1; v <= kMaxVoices; ++v)
        kit::WriteAt(15 + v, kVoiceColumn, attr, std::string(static_cast<std::size_t>(width), ' '));
}

void AlertAndWait() {
    AlertSweep();
    WaitKey();
    kit::CursorShape block = kit::SaveCursor();
    block.start_line = 0;
    block.end_line = 7;
    block.visible = true;
    kit::RestoreCursor(block);
}

}  // namespace

// Width is a minimum, not a limit: 150 in 4 cells gives " 150", but a five-digit value in 4 cells
// is written whole and runs one cell to the right.
void WriteFigure(int row, int col, int width, uint64_t value) {
    std::string text = std::to_string(value);
    // Without this test a longer text would make the unsigned subtraction below wrap to a huge
    // number of spaces.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    kit::WriteAt(row, col, kMergeFigureColour, text);
}

void ShowNoteLengthError(int voice, uint16_t duration, uint16_t reference) {
    dosui::ShowPage(kNoteLengthPage);
    WriteDigit(19, 28, voice);
    WriteFigure(19, 52, 4, duration);
    WriteFigure(20, 24, 4, reference);
    AlertAndWait();
}

void ShowNoteCountError() {
    const MergeState& m = Merge();
    dosui::ShowPage(kNoteCountPage);
    for (int v = 1; v <= m.voices; ++v) {
        WriteDigit(15 + v, 46, v);
        WriteFigure(15 + v, 52, 5, m.voice[v - 1].note_count);
    }
    BlankVoiceRows(m.voices, 25);  // "VOICE #  has       notes."
    AlertAndWait();
}

// The last figure is the smallest GCD accepted, 10 units per voice: 4 voices show 40.
void ShowGcdError(uint16_t gcd) {
    const MergeState& m = Merge();
    dosui::ShowPage(kGcdErrorPage);
    WriteFigure(15, 64, 5, gcd);
    WriteDigit(20, 66, m.voices);
    WriteFigure(21, 10, 2, static_cast<uint64_t>(m.voices) * 10);
    AlertAndWait();
}

void ShowTotalLengthError() {
    const MergeState& m = Merge();
    dosui::ShowPage(kTotalLengthPage);
    for (int v = 1; v <= m.voices; ++v) {
        WriteDigit(15 + v, 46, v);
        WriteFigure(15 + v, 65, 10, m.voice[v - 1].length * m.reference);
    }
    BlankVoiceRows(m.voices, 36);  // "VOICE #  has total length" and the figure
    AlertAndWait();
}

void ShowReadError(uint16_t code) {
    const dosui::InstallBlock& b = dosui::Block();
    AskKey(FileErrorText(code), 1, 1, b.HighlightColour, b.NormalColour, kit::AnyKey());
}

// False means Esc, with the reference left at the GCD; true means the reference now holds the
// accepted divisor.
bool AskDivisor() {
    MergeState& m = Merge();
    const dosui::InstallBlock& b = dosui::Block();
    dosui::ShowPage(kHarmonyInfoPage);
    WriteFigure(15, 32, 5, m.reference);
    const int low = m.voices * 10;
    const uint16_t gcd = m.reference;
    for (;;) {
        ClearStatusLine(b.HighlightColour);
        bool escaped = false;
        uint16_t n = gcd;
        kit::NumberEntry("Enter new divisor, <Return> to accept ", 1, 1, 5, b.HighlightColour,
                         b.NormalColour, low, gcd, escaped, n);
        if (escaped) return false;
        // With the GCD at the smallest slice the entry checks no range, so
        // the range is checked here: no divisor of 0, none too small.
        if (n < low || n > gcd) {
            kit::Beep();
            continue;
        }
        // A number divides the GCD exactly when their common divisor is that number: for 200, 50
        // gives 50 and is taken, while 60 gives 20 and is refused.
        if (Gcd(gcd, n) == n) {
            m.reference = n;
            break;
        }
        ClearStatusLine(b.HighlightColour);
        kit::Write("Sorry, " + std::to_string(n) + " is not a factor of " + std::to_string(gcd));
        AlertSweep();
        WaitKey();
    }
    ClearStatusLine(b.NormalColour);
    return true;
}

}  // namespace tune
