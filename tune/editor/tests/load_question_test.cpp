// A load that would replace unsaved changes asks first, as End does: Y
// saves the tune under its own name, N loads, Esc gives the load up.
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

using tune::MakeNote;
using tune::MuzNote;

// Builds a tune file as bytes: a 36-byte header, then four bytes a note. The header starts with
// ten two-byte marker positions, all 0xFFFF here for unset, and has the note count at byte 20.
// Tests compare saved files with this whole image, so byte 22 must also come through a load and a
// save unchanged.
std::string Muz(const std::vector<MuzNote>& notes) {
    std::string b(36, '\0');
    for (int m = 0; m < 10; ++m) b[2 * m] = b[2 * m + 1] = '\xFF';
    const auto count = static_cast<uint16_t>(notes.size());
    std::memcpy(&b[20], &count, 2);
    b[22] = 1;
    // Copies the notes as they lie in memory, so the image is right only while MuzNote is exactly
    // the four bytes of the file format.
    for (const MuzNote& e : notes) b.append(reinterpret_cast<const char*>(&e), 4);
    return b;
}

const std::vector<MuzNote> kSong = {MakeNote(4, 10, 2, 480), MakeNote(4, 1, 0, 90)};
// kSong after "w" on its first note: 480 becomes 1440 and the rest is untouched.
const std::vector<MuzNote> kEdited = {MakeNote(4, 10, 2, 1440), MakeNote(4, 1, 0, 90)};
const std::vector<MuzNote> kOther = {MakeNote(3, 12, 0, 45)};

class LoadQuestion : public dostest::DosTest {
   protected:
    void SetUp() override {
        DosTest::SetUp();
        dosui::ResetBlock();
        dostest::WriteHostFile(Host("SONG.MUZ"), Muz(kSong));
        dostest::WriteHostFile(Host("OTHER.MUZ"), Muz(kOther));
    }
    void TearDown() override {
        // The program is stopped before the note memory it works on is freed.
        vm::Stop();
        tune::FreeNoteMemory();
        dosui::ResetBlock();
        DosTest::TearDown();
    }
    static void Type(const std::string& text) {
        vm::Type(text);
        vm::Run();
    }
    // SONG loaded and its first note made a whole note, unsaved; then F3
    // asks for OTHER, from the editor or the main screen.
    static void EditAndLoad(bool from_main_screen) {
        vm::Start(melodeck::MelodeckProgram, {"song"});
        vm::Run();
        Editor::Chars("w");
        // An ASSERT in a helper leaves the helper alone; the calling test runs on, though it is
        // marked as failed.
        ASSERT_FALSE(tune::Tune().saved);
        if (from_main_screen) Editor::Esc();
        Editor::Key(kF3);
        // The name field opens with text in it, so twenty backspaces empty it before the new name
        // is typed.
        Type(std::string(20, '\b') + "other\r");
        ASSERT_EQ(Editor::StatusText(), "[R]eplace current melody or [A]dd to it? (R)");
        // Returns with the tune still unsaved, so the caller's next key answers the save question.
        Type("r");
    }
};

TEST_F(LoadQuestion, YesSavesUnderTheTunesOwnNameThenLoads) {
    for (bool main_screen : {false, true}) {
        SCOPED_TRACE(main_screen ? "main screen" : "editor");
        // The first pass saves the edited tune over SONG.MUZ, so the second needs the original
        // file back.
        dostest::WriteHostFile(Host("SONG.MUZ"), Muz(kSong));
        EditAndLoad(main_screen);
        EXPECT_EQ(Editor::StatusText(), "Save current tune? [Y]");
        Type("y");
        EXPECT_EQ(Editor::StatusText(), "What name? Use full path >> song.MUZ");
        // Return takes the offered name. That file exists, so one more question follows, and "o"
        // writes over it.
        Type("\r");
        Type("o");
        EXPECT_EQ(dostest::ReadHostFile(Host("SONG.MUZ")), Muz(kEdited));
        EXPECT_EQ(Editor::Notes(), kOther);
        EXPECT_TRUE(tune::Tune().saved);
        EXPECT_EQ(tune::Tune().file_name, "OTHER.MUZ");
        // Ends this run so that the next pass starts the program afresh.
        vm::Stop();
        tune::FreeNoteMemory();
    }
}

TEST_F(LoadQuestion, NoLoadsAndEscKeepsTheTune) {
    EditAndLoad(false);
    Type("n");
    EXPECT_EQ(Editor::Notes(), kOther);
    EXPECT_TRUE(tune::Tune().saved);
    // The edit is dropped, and the file on disk still holds the first note at 480.
    EXPECT_EQ(dostest::ReadHostFile(Host("SONG.MUZ")), Muz(kSong));
    vm::Stop();
    tune::FreeNoteMemory();

    EditAndLoad(true);
    Type("\x1b");
    EXPECT_EQ(Editor::Notes(), kEdited);
    EXPECT_FALSE(tune::Tune().saved);
    EXPECT_EQ(tune::Tune().file_name, "song.MUZ");
    EXPECT_EQ(Editor::StatusText(), "");
}

// Given up at the name: nothing saved, nothing loaded.
TEST_F(LoadQuestion, ASaveGivenUpKeepsTheTune) {
    EditAndLoad(false);
    Type("\r");  // Return is yes
    // Esc at the name prompt gives up the load along with the save, so the edited tune stays in
    // memory.
    Type("\x1b");
    EXPECT_EQ(Editor::Notes(), kEdited);
    EXPECT_FALSE(tune::Tune().saved);
    EXPECT_EQ(dostest::ReadHostFile(Host("SONG.MUZ")), Muz(kSong));
}

TEST_F(LoadQuestion, ASavedTuneOrAnAddIsNotAsked) {
    vm::Start(melodeck::MelodeckProgram, {"song"});
    vm::Run();
    Editor::Key(kF3);
    Type(std::string(20, '\b') + "other\r");
    Type("r");
    EXPECT_EQ(Editor::Notes(), kOther);
    // Makes the tune unsaved again, so the missing question below is due to the add, which
    // discards nothing.
    Editor::Chars("w");
    Editor::Key(kF3);
    Type(std::string(20, '\b') + "song\r");
    Type("a");
    // One note from OTHER plus two from SONG.
    EXPECT_EQ(Editor::Notes().size(), 3u);
    EXPECT_EQ(Editor::StatusText(), "");
}

}  // namespace
}  // namespace editor_test
