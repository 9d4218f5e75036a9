// A second start of MELODECK in the same process begins where the first
// did: what a run changed (the colours of /BW, the editor's history, the
// piano's keys) is not carried over.
#include <gtest/gtest.h>

#include "dosui/install_block.h"
#include "platform/backends/virtual/vm.h"
#include "platform/pc/scan_codes.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/program/melodeck_program.h"

namespace {

class StartState : public ::testing::Test {
   protected:
    void SetUp() override { dosui::ResetBlock(); }
    void TearDown() override {
        vm::Stop();
        tune::FreeNoteMemory();
        dosui::ResetBlock();
    }
    static void Key(uint8_t ch, uint8_t scan) {
        vm::Keystroke(ch, scan);
        vm::Run();
    }
    static std::string Status() {
        std::string s = vm::RowText(1);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(StartState, ASecondStartBeginsAsTheFirstDid) {
    vm::Start(melodeck::MelodeckProgram, {"/BW"});
    EXPECT_EQ(vm::AttrAt(24, 17), 0x70) << "monochrome highlight";
    vm::Tap(pc::kScanSpace);
    vm::Run();
    tune::EntryAt(0) = tune::MakeNote(4, 1, 0, 100);
    tune::Tune().NoteCount = 1;
    Key(0, pc::kScanF1);
    Key('w', pc::kScanW);  // one step in the history
    Key(0, pc::kScanV);    // Alt-V: advance mode on
    ASSERT_TRUE(tune::Tune().advance_mode);
    vm::Stop();
    EXPECT_EQ(dosui::Block().HighlightColour, 0x71) << "the run's colours are put back";
    EXPECT_EQ(dosui::Block().Monochrome, 0);

    vm::Start(melodeck::MelodeckProgram);
    EXPECT_EQ(vm::AttrAt(24, 17), 0x71) << "colour highlight";
    vm::Tap(pc::kScanSpace);
    vm::Run();
    EXPECT_EQ(tune::Tune().NoteCount, 0);
    EXPECT_FALSE(tune::Tune().advance_mode);
    tune::EntryAt(0) = tune::MakeNote(4, 1, 0, 1440);
    tune::Tune().NoteCount = 1;
    Key(0, pc::kScanF1);
    Key(26, pc::kScanZ);  // Ctrl-Z
    EXPECT_EQ(Status(), "Nothing to undo.");
    EXPECT_EQ(tune::EntryAt(0).duration, 1440);
}

}  // namespace
