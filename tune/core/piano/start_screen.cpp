/*
 * Reads the command line, settles the colours, and either opens a tune file or shows the title
 * page before the main page. StartScreen drives the steps: ParseCommandLine sorts the arguments,
 * and OpenStartFile leaves an open handle and start_with_file in the shared state. That flag then
 * decides whether the title is skipped.
 */
#include "tune/core/piano/start_screen.h"

#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "platform/kit/strings.h"
#include "platform/pc/pc.h"
#include "tune/core/piano/core_link.h"
#include "tune/core/piano/piano_state.h"
#include "tune/dialogs/status_line.h"

namespace piano {
namespace {

constexpr int kTitlePage = 11;
constexpr int kMainPage = 12;
constexpr int kMonochromeTextMode = 7;

// Right-aligned in a field of `width` starting at the column.
void WriteFigure(int row, int col, int width, uint32_t value, uint8_t colour) {
    char text[16];
    // The width is a minimum: a longer number is written in full, and ten digits still fit the
    // buffer.
    std::snprintf(text, sizeof text, "%*u", width, static_cast<unsigned>(value));
    kit::WriteAt(row, col, colour, text);
}

void DiscardWaitingKeys() {
    while (kit::KeyPressed()) kit::ReadKey();
}

// One key, with the scan code of an extended key taken too.
void ReadOneKey() {
    if (kit::ReadKey() == 0) kit::ReadKey();
}

void OpenStartFile(const std::string& argument) {
    std::string name = kit::SetExtension(argument, "MUZ");
    core::SetCurrentFileName(name);
    dos::Handle handle = -1;
    if (dos::Open(name, dos::kRead, handle) == dos::kOk) {
        S().start_with_file = true;
        S().start_file = handle;
        return;
    }
    tune::ClearStatusLine(core::NormalColour());
    kit::ClearScreen();
    kit::Write("File \"" + name + "\" NOT FOUND");
    core::SetCurrentFileName("");
    core::WaitKey();
}

}  // namespace

// Only the first argument is searched for a switch, and the file then comes second. "/BW SONG"
// gives monochrome 1 and file SONG; "SONG /BW" gives file SONG and no switch.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    if (args.empty()) return line;
    std::string first = kit::UpperCase(args[0]);
    std::size_t file_index = 0;
    if (first.find("/BW") != std::string::npos) {
        line.monochrome = 1;
        file_index = 1;
    }
    if (first.find("/CO") != std::string::npos) {
        line.monochrome = 0;
        file_index = 1;
    }
    if (file_index < args.size()) line.file = args[file_index];
    return line;
}

void StartScreen(const std::vector<std::string>& args) {
    kit::SetDirectVideo(true);
    kit::HideCursor();
    S().start_with_file = false;

    CommandLine line = ParseCommandLine(args);
    if (line.monochrome >= 0) core::SetMonochrome(line.monochrome == 1);
    // Video mode 7 forces the monochrome colours even after /CO.
    if (core::Monochrome() || pc::VideoMode() == kMonochromeTextMode) core::UseMonochromeColours();
    if (!line.file.empty()) OpenStartFile(line.file);

    if (!S().start_with_file) {
        kit::ClearScreen();
        // A key typed ahead would otherwise dismiss the title page at once.
        DiscardWaitingKeys();
        core::ShowPage(kTitlePage);
        WriteFigure(24, 17, 6, core::BytesFreeAtStart(), core::HighlightColour());
        WriteFigure(24, 53, 5, static_cast<uint32_t>(core::PageCount()) * 2048u,
                    core::HighlightColour());
        kit::WriteAt(14, 19, core::NormalColour(), core::VersionText());
        ReadOneKey();
        core::ShowPage(kMainPage);
    }
    // Comes last, so the dialogs take over the colours settled above.
    tune::SetDialogColours(core::HighlightColour(), core::NormalColour(), core::SecondaryColour());
}

}  // namespace piano
