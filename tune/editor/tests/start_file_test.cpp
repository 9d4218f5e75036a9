// A tune named on the command line: MELODECK opens the editor on it, the
// first command of the loop loads it, and Esc leads to the piano.
#include <gtest/gtest.h>

#include <cstring>

#include "dosui/install_block.h"
#include "platform/backends/virtual/vm.h"
#include "platform/dos/tests/dos_fixture.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/editor/tests/editor_support.h"
#include "tune/program/melodeck_program.h"

namespace editor_test {
namespace {

std::string Muz(const std::vector<tune::MuzNote>& notes, int marker_digit, uint16_t marker_pos) {
    std::string b(36, '\0');
    for (int m = 0; m < 10; ++m) b[2 * m] = b[2 * m + 1] = '\xFF';
    if (marker_digit >= 0) std::memcpy(&b[2 * marker_digit], &marker_pos, 2);
    const auto count = static_cast<uint16_t>(notes.size());
    std::memcpy(&b[20], &count, 2);
    for (const tune::MuzNote& e : notes) b.append(reinterpret_cast<const char*>(&e), 4);
    return b;
}

class StartFile : public dostest::DosTest {
   protected:
    void TearDown() override {
        vm::Stop();
        tune::FreeNoteMemory();
        dosui::ResetBlock();
        DosTest::TearDown();
    }
};

TEST_F(StartFile, TheNamedTuneIsTheEditorsFirstCommand) {
    dosui::ResetBlock();
    const std::vector<tune::MuzNote> notes = {tune::MakeNote(4, 10, 2, 480),
                                              tune::MakeMarkerEntry('5'), tune::MakeRest(120)};
    dostest::WriteHostFile(dir_ + "/SONG.MUZ", Muz(notes, 5, 1));
    vm::Start(melodeck::MelodeckProgram, {"song"});
    vm::Run();
    EXPECT_EQ(Editor::Cell(0), "A   4 |2  480");
    EXPECT_EQ(Editor::Cell(1), "MARKER|  5   ");
    EXPECT_EQ(Editor::Cell(2), "Rest  |   120");
    EXPECT_EQ(Editor::HighlightCell(), 0);
    EXPECT_EQ(tune::Tune().markers.pos[5], 1);
    EXPECT_TRUE(tune::Tune().saved);
    // The flag is spent: Esc and F1 again show the same tune, asking nothing.
    vm::Tap(kScanEsc);
    vm::Run();
    Editor::Key(kF1);
    EXPECT_EQ(Editor::Cell(0), "A   4 |2  480");
    EXPECT_EQ(Editor::StatusText(), "");
}

// F3 inside the editor: the name asked, the tune in memory replaced, the
// grid showing the new one from its first note with the block hidden.
TEST_F(StartFile, LoadInsideTheEditorReplacesTheGrid) {
    dosui::ResetBlock();
    dostest::WriteHostFile(dir_ + "/SONG.MUZ", Muz({tune::MakeNote(4, 10, 2, 480)}, -1, 0));
    dostest::WriteHostFile(dir_ + "/OTHER.MUZ",
                           Muz({tune::MakeRest(90), tune::MakeNote(3, 12, 0, 45)}, -1, 0));
    vm::Start(melodeck::MelodeckProgram, {"song"});
    vm::Run();
    Editor::Key(kF7);
    ASSERT_TRUE(tune::Tune().block_shown);
    Editor::Key(kF3);
    EXPECT_EQ(Editor::StatusText().substr(0, 10), "Tune name:");
    vm::Type(std::string(20, '\b') + "other\r");
    vm::Run();
    EXPECT_EQ(Editor::StatusText(), "[R]eplace current melody or [A]dd to it? (R)");
    vm::Type("r");
    vm::Run();
    EXPECT_EQ(Editor::Cell(0), "Rest  |    90");
    EXPECT_EQ(Editor::Cell(1), "B   3 |0   45");
    EXPECT_EQ(Editor::Cell(2), "      |      ");
    EXPECT_EQ(Editor::HighlightCell(), 0);
    EXPECT_FALSE(tune::Tune().block_shown);
    EXPECT_EQ(Editor::Text(20, 72, 5), "     ");
}

// F2 without a block writes the whole tune as it stands, and no more.
TEST_F(StartFile, SaveInsideTheEditorWritesTheWholeTune) {
    dosui::ResetBlock();
    std::vector<tune::MuzNote> notes = {tune::MakeNote(4, 10, 2, 480), tune::MakeMarkerEntry('5'),
                                        tune::MakeRest(120)};
    dostest::WriteHostFile(dir_ + "/SONG.MUZ", Muz(notes, 5, 1));
    vm::Start(melodeck::MelodeckProgram, {"song"});
    vm::Run();
    Editor::Chars("w");
    Editor::Key(kF2);
    EXPECT_EQ(Editor::StatusText().substr(0, 10), "What name?");
    Editor::Chars("\r");
    Editor::Chars("o");  // over the file there
    ASSERT_TRUE(tune::Tune().saved);
    notes[0].duration = 1440;
    EXPECT_EQ(dostest::ReadHostFile(dir_ + "/SONG.MUZ"), Muz(notes, 5, 1));
}

}  // namespace
}  // namespace editor_test
