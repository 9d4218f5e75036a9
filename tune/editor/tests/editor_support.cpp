/*
 * Runs the program on the virtual PC and gives the tests ways to load a tune, press keys and read
 * the screen. StartWith starts the program and, once it waits for a key, writes the tune straight
 * into the shared tune state; EditWith adds the F1 that draws it. Key, Chars and Esc each run the
 * machine before they return, so the readers see the finished screen.
 */
#include "tune/editor/tests/editor_support.h"

#include "dosui/install_block.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/program/melodeck_program.h"

namespace editor_test {

tune::MuzNote Distinct(uint32_t i) {
    return tune::MakeNote(static_cast<uint8_t>(1 + i % 8), static_cast<uint8_t>(1 + (i / 8) % 12),
                          static_cast<uint8_t>(i % 10), static_cast<uint16_t>(10 + i));
}
std::vector<tune::MuzNote> DistinctRun(uint32_t n) {
    std::vector<tune::MuzNote> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(Distinct(i));
    return v;
}

void Editor::SetUp() {
    dosui::ResetBlock();
}

void Editor::TearDown() {
    // The program stops before the note memory it works on is freed.
    vm::Stop();
    tune::FreeNoteMemory();
    dosui::ResetBlock();
}

void Editor::StartWith(const std::vector<tune::MuzNote>& notes,
                       const std::vector<std::string>& args) {
    vm::Stop();
    tune::FreeNoteMemory();
    vm::Start(melodeck::MelodeckProgram, args);
    // With arguments no key is sent here, so the caller gets the program just as it started.
    if (args.empty()) {
        vm::Tap(kScanSpace);  // past the title screen
        vm::Run();
    }
    // The program waits for a key: the tune is the test's to set.
    for (std::size_t i = 0; i < notes.size(); ++i)
        tune::EntryAt(static_cast<uint16_t>(i)) = notes[i];
    tune::Tune().NoteCount = static_cast<uint16_t>(notes.size());
    tune::Tune().saved = true;
}

void Editor::EditWith(const std::vector<tune::MuzNote>& notes) {
    StartWith(notes);
    Key(kF1);
}

void Editor::Key(uint8_t scan) {
    vm::Keystroke(0, scan);
    vm::Run();
}

void Editor::Chars(const std::string& text) {
    vm::Type(text);
    vm::Run();
}

void Editor::Esc() {
    vm::Tap(kScanEsc);
    vm::Run();
}

std::string Editor::Text(int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += static_cast<char>(vm::CharAt(row, c));
    return s;
}

// Cells are 7 columns and 3 rows apart: cell 23 starts at row 9, column 23.
std::string Editor::Cell(int k) {
    const int row = 3 * (k / 10) + 3, col = 7 * (k % 10) + 2;
    return Text(row, col, 6) + "|" + Text(row + 1, col, 6);
}

uint8_t Editor::CellAttr(int k, int row) {
    return vm::AttrAt(3 * (k / 10) + 3 + row, 7 * (k % 10) + 2);
}

// All 12 characters must be lit. A marker or a shown block lights its first row but not the whole
// second one, so neither is taken for the highlight.
int Editor::HighlightCell() {
    int found = -1;
    for (int k = 0; k < 60; ++k) {
        const int row = 3 * (k / 10) + 3, col = 7 * (k % 10) + 2;
        bool lit = true;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 6; ++c) lit = lit && vm::AttrAt(row + r, col + c) == kHighlight;
        if (!lit) continue;
        if (found != -1) return -2;
        found = k;
    }
    return found;
}

std::string Editor::StatusText() {
    std::string text = Text(1, 1, 80);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<tune::MuzNote> Editor::Notes() {
    std::vector<tune::MuzNote> v;
    for (uint16_t i = 0; i < tune::Tune().NoteCount; ++i) v.push_back(tune::EntryAt(i));
    return v;
}

uint16_t Editor::Current() {
    return tune::Tune().current_note;
}

}  // namespace editor_test
