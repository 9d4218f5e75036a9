/*
 * Runs the program on the virtual PC for the tests and turns its tune, screen and installation
 * block into values they can compare. Tune and block are globals that outlive a run, so a start or
 * teardown stops the machine before it frees the note memory and restores the block.
 */
#include "tune/piano/tests/piano_support.h"

#include <cstring>
#include <ostream>

#include "dosui/install_block.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/program/melodeck_program.h"

namespace piano_test {

void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{octave " << int(e.octave) << ", 0x" << std::hex << int(e.pitch_byte) << std::dec
        << ", " << e.duration << " ms}";
}

std::vector<Entry> Tune() {
    std::vector<Entry> out;
    for (uint16_t i = 0; i < tune::Tune().NoteCount; ++i) {
        const tune::MuzNote& n = tune::EntryAt(i);
        // The pitch byte is taken whole, with the pitch in its high four bits: C is 0x10.
        out.push_back({n.octave, n.pitch_staccato, n.duration});
    }
    return out;
}

bool SavedFlag() {
    return tune::Tune().saved;
}
std::string CurrentFileName() {
    return tune::Tune().file_name;
}
uint8_t CurrentOctave() {
    return tune::Tune().current_octave;
}

uint8_t* InstallBlock() {
    // Raw bytes let a test patch a setting by offset, low byte first.
    return reinterpret_cast<uint8_t*>(&dosui::Block());
}
void RestoreInstallBlock() {
    dosui::ResetBlock();
}

void Piano::SetUp() {
    RestoreInstallBlock();
}

void Piano::TearDown() {
    vm::Stop();
    tune::FreeNoteMemory();
    RestoreInstallBlock();
}

void Piano::StartAtTitle(const std::vector<std::string>& args, bool restore_block) {
    vm::Stop();
    tune::FreeNoteMemory();
    // Skipped when a test has patched the block for this run.
    if (restore_block) RestoreInstallBlock();
    vm::Start(melodeck::MelodeckProgram, args);
}

void Piano::StartAtMain(const std::vector<std::string>& args, bool restore_block) {
    StartAtTitle(args, restore_block);
    vm::Tap(kSpace);
    vm::Run();
}

std::string Piano::Row(int row) {
    std::string out;
    // Column 1 lands at position 0, so column 20 is index 19.
    for (int col = 1; col <= 80; ++col) out += static_cast<char>(vm::CharAt(row, col));
    return out;
}

std::string Piano::StatusText() {
    std::string text = Row(1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void Piano::AltKey(uint8_t scan) {
    // Character 0 makes it an extended key.
    vm::Keystroke(0, scan);
}

}  // namespace piano_test
