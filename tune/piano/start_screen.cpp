/*
 * Takes the program from its arguments to its first usable screen. Colours are settled first,
 * since the pages painted afterwards depend on them. A tune file that opens is left open in the
 * shared tune state, and the title is skipped. Otherwise the title page waits for a key before the
 * main page. Copies left by earlier runs are offered on both paths, and a recovered tune takes the
 * place of the file named.
 */
#include "start_screen.h"

#include <cstdio>

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "piano_state.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "platform/kit/strings.h"
#include "platform/pc/pc.h"
#include "recovery.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"

namespace piano {
namespace {

constexpr int kTitlePage = 11;
constexpr int kMainPage = 12;
constexpr int kMonochromeTextMode = 7;

// Right-aligned in a field of `width` starting at the column.
void WriteFigure(int row, int col, int width, uint32_t value, uint8_t colour) {
    char text[16];
    // The width is a minimum: 20000 in a field of 6 becomes " 20000", while a longer figure would
    // run past the field.
    std::snprintf(text, sizeof text, "%*u", width, static_cast<unsigned>(value));
    kit::WriteAt(row, col, colour, text);
}

void DiscardWaitingKeys() {
    while (kit::KeyPressed()) kit::ReadKey();
}

// One key, with the scan code of an extended key taken too.
void ReadOneKey() {
    // An extended key reads as 0 and then its scan code; left unread, that code would answer the
    // next question.
    if (kit::ReadKey() == 0) kit::ReadKey();
}

// On success the handle stays open for whoever loads the tune. On failure the name is cleared and
// start_with_file stays false, so StartScreen goes on to the title.
void OpenStartFile(const std::string& argument) {
    std::string name = kit::SetExtension(argument, "MUZ");
    tune::Tune().file_name = name;
    dos::Handle handle = -1;
    if (dos::Open(name, dos::kRead, handle) == dos::kOk) {
        tune::Tune().start_with_file = true;
        tune::Tune().start_file = handle;
        return;
    }
    tune::ClearStatusLine(dosui::Block().NormalColour);
    kit::ClearScreen();
    kit::Write("File \"" + name + "\" NOT FOUND");
    tune::Tune().file_name = "";
    tune::WaitKey();
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    if (args.empty()) return line;
    // Only this copy is upper-cased: switches match in either case, and the file name keeps its
    // own.
    std::string first = kit::UpperCase(args[0]);
    std::size_t file_index = 0;
    if (first.find("/BW") != std::string::npos) {
        line.monochrome = 1;
        file_index = 1;
    }
    // Tested second, so "/BW/CO" ends as 0, colour.
    if (first.find("/CO") != std::string::npos) {
        line.monochrome = 0;
        file_index = 1;
    }
    // With "/CO" alone the index 1 is past the end and the file stays empty; with "song" alone the
    // index is still 0.
    if (file_index < args.size()) line.file = args[file_index];
    return line;
}

void StartScreen(const std::vector<std::string>& args) {
    kit::SetStraightWrites(true);
    kit::HideCursor();
    tune::Tune().start_with_file = false;

    CommandLine line = ParseCommandLine(args);
    // Without a switch (-1) the installed setting stands.
    if (line.monochrome >= 0) dosui::Block().Monochrome = (line.monochrome == 1) ? 1 : 0;
    if (dosui::Monochrome() || pc::VideoMode() == kMonochromeTextMode)
        dosui::UseMonochromeColours();
    if (!line.file.empty()) OpenStartFile(line.file);

    tune::TuneState& t = tune::Tune();
    if (t.start_with_file && OfferLeftCopies()) {
        // The recovered tune, not the file named: the editor is not entered.
        dos::Close(t.start_file);
        // The handle is closed and the flag cleared together, so nothing later loads the file over
        // the recovered tune.
        t.start_file = -1;
        t.start_with_file = false;
        dosui::ShowPage(kMainPage);
    } else if (!t.start_with_file) {
        kit::ClearScreen();
        // Keys typed ahead would otherwise dismiss the title unseen.
        DiscardWaitingKeys();
        dosui::ShowPage(kTitlePage);
        WriteFigure(24, 17, 6, tune::NoteMemory().largest_free_at_start,
                    dosui::Block().HighlightColour);
        // Each page counts as 2048 notes, so 11 pages show 22528.
        WriteFigure(24, 53, 5, static_cast<uint32_t>(tune::PageCount()) * 2048u,
                    dosui::Block().HighlightColour);
        kit::WriteAt(14, 19, dosui::Block().NormalColour, dosui::ShownVersionText());
        ReadOneKey();
        dosui::ShowPage(kMainPage);
        OfferLeftCopies();
    }
    tune::SetDialogColours(dosui::Block().HighlightColour, dosui::Block().NormalColour,
                           dosui::Block().SecondaryColour);
}

}  // namespace piano
