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

}  // namespace
}  // namespace editor_test
