/*
 * Runs the installer from start to end: locate the block, load its settings, ask for new ones,
 * write them if confirmed, then test the file handles. The order matters, since the stored
 * settings serve as the presets of the questions and the write needs the piece the search left in
 * the buffer. Declining or failing the write still leads to the handle test; failing to locate the
 * block skips everything up to the screen restore.
 */
#include "installer/mdsetup.h"

#include "capture_key.h"
#include "check_files.h"
#include "dosui/images.h"
#include "dosui/paint_image.h"
#include "exit_report.h"
#include "installer/installer_state.h"
#include "installer/locate_block.h"
#include "installer/settings.h"
#include "platform/dos/dos.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"
#include "status_line.h"

namespace installer {

namespace {

constexpr int32_t kShortestQuarterNote = 60;
constexpr int32_t kLongestQuarterNote = 8191;

void ShowScanCode(int row, int col, uint8_t scan) {
    kit::WriteAt(row, col, kNormalColour, "Scan code = " + std::to_string(scan));
}

}  // namespace

void AskSettings() {
    Settings& set = S().settings;
    // Any nonzero stored byte is offered as Y, and a yes is stored as 1.
    set.monochrome =
        kit::YesNoEntry("", 5, 52, kHighlightColour, set.monochrome != 0 ? 'Y' : 'N') ? 1 : 0;

    bool escaped = false;
    kit::NumberEntry("", 7, 32, 4, kHighlightColour, kHighlightColour, kShortestQuarterNote,
                     kLongestQuarterNote, escaped, set.quarter_note_length);

    // The field is a word but a scan code is one byte, so the high byte becomes zero whatever was
    // stored before.
    set.key_left_of_one = CaptureKey(11);
    ShowScanCode(9, 51, static_cast<uint8_t>(set.key_left_of_one));
    set.key_left_of_z = CaptureKey(16);
    ShowScanCode(14, 43, static_cast<uint8_t>(set.key_left_of_z));
}

int MdsetupMain(const std::vector<std::string>&) {
    ResetState();
    kit::Init();
    kit::ResetEntries();
    kit::SetTextColour(kNormalColour);
    // The capture depends on this hook to fill the scan byte; the exit handler registered next
    // takes it out again.
    pc::InstallKeyboardHook(KeyboardHook);
    dos::AddExitHandler(InstallerExitHandler);

    if (LocateBlock()) {
        ReadSettings();
        dosui::PaintImage(dosui::Image(dosui::ImageId::InstallerMain), true);
        ClearStatusLine(kNormalColour);
        AskSettings();

        // The captured keys also typed into the keyboard input; the answer
        // that writes the file must be a key pressed for it.
        DiscardTypedAhead();
        ClearStatusLine(kHighlightColour);
        if (kit::YesNoEntry("Write changes to file?", 1, 1, kHighlightColour, 'Y')) {
            std::string problem;
            if (WriteSettings(problem) != dos::kOk) ShowMessageAndWait(problem);
        }
        ClearStatusLine(kNormalColour);
        // Five handles are counted below; the target must not hold one.
        CloseTarget();
        CheckFileHandles();
    }

    kit::RestoreScreen();
    return 0;
}

}  // namespace installer
