// Undo and redo in the editor on the virtual PC: every command that changes
// the tune is one step, put back exactly (entries, markers, block, current
// note, saved flag and the grid cell for cell) and done again.
#include <gtest/gtest.h>

#include <cstring>

#include "dosui/install_block.h"
#include "platform/backends/virtual/vm.h"
#include "platform/dos/tests/dos_fixture.h"
#include "tune/core/note_memory.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"
#include "tune/editor/history.h"
#include "tune/editor/tests/editor_support.h"
#include "tune/program/melodeck_program.h"

namespace editor_test {
namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;
using tune::MuzNote;

enum : uint8_t {
    kAltT = 20,
    kAltK = 37,
    kAltI = 23,
    kAltJ = 36,
    kAltZ = 44,
    kAltC = 46,
    kAltM = 50,
    kAltD = 32,
    kAltA = 30,
    kAltBackspace = 14,
};
constexpr char kCtrlZ = 26, kCtrlY = 25;

// Everything undo puts back, and the screen below the status line.
struct Snapshot {
    std::vector<MuzNote> notes;
    std::vector<uint16_t> markers;
    int32_t block_begin = 0, block_end = 0;
    bool block_shown = false;
    uint16_t current = 0;
    bool saved = false;
    std::vector<std::string> rows;
    std::vector<uint8_t> attrs;
};

Snapshot Take() {
    const tune::TuneState& t = tune::Tune();
    Snapshot s;
    s.notes = Editor::Notes();
    s.markers.assign(std::begin(t.markers.pos), std::end(t.markers.pos));
    s.block_begin = t.block_begin;
    s.block_end = t.block_end;
    s.block_shown = t.block_shown;
    s.current = t.current_note;
    s.saved = t.saved;
    for (int row = 2; row <= 25; ++row) {
        s.rows.push_back(vm::RowText(row));
        for (int col = 1; col <= 80; ++col) s.attrs.push_back(vm::AttrAt(row, col));
    }
    return s;
}

void ExpectSame(const Snapshot& want, const Snapshot& got) {
    EXPECT_EQ(got.notes, want.notes);
    EXPECT_EQ(got.markers, want.markers);
    EXPECT_EQ(got.block_begin, want.block_begin);
    EXPECT_EQ(got.block_end, want.block_end);
    EXPECT_EQ(got.block_shown, want.block_shown);
    EXPECT_EQ(got.current, want.current);
    EXPECT_EQ(got.saved, want.saved);
    EXPECT_EQ(got.rows, want.rows);
    for (std::size_t i = 0; i < want.attrs.size() && i < got.attrs.size(); ++i) {
        if (got.attrs[i] == want.attrs[i]) continue;
        ADD_FAILURE() << "colour at row " << 2 + i / 80 << " column " << 1 + i % 80 << ": "
                      << int{got.attrs[i]} << ", not " << int{want.attrs[i]};
        break;
    }
}

// Ten entries with two markers (1 at 3, 4 at 7) and two rests.
std::vector<MuzNote> TestTune() {
    return {MakeNote(4, 1, 0, 100), MakeNote(4, 3, 2, 200), MakeRest(50),
            MakeMarkerEntry('1'),   MakeNote(4, 3, 0, 300), MakeRest(60),
            MakeNote(5, 8, 1, 150), MakeMarkerEntry('4'),   MakeNote(5, 8, 0, 20),
            MakeNote(5, 8, 3, 45)};
}

class Undo : public Editor {
   protected:
    void EditTestTune() {
        StartWith(TestTune());
        tune::Tune().markers.pos[1] = 3;
        tune::Tune().markers.pos[4] = 7;
        Key(kF1);
    }
    static void Ctrl(char c) {
        vm::Keystroke(static_cast<uint8_t>(c), c == kCtrlZ ? 0x2C : 0x15);
        vm::Run();
    }
};

struct Step {
    const char* name;
    const char* before;  // keys that set the scene: > right, b block begin, e block end
    uint8_t scan;        // the command's extended key, or 0
    std::string chars;   // its character key, or its answers
};

const std::vector<Step> kSteps = {
    {"Whole note", ">", 0, "w"},
    {"Triplet", ">>>>", 0, "t"},
    {"Raise", "", 0, "r"},
    {"Rest", ">", 0, "-"},
    {"Less staccato", ">", 0, "l"},
    {"Adjust", ">>>>", 0, "a4321\r"},
    {"Insert rest", ">>", 82, ""},
    {"Delete note", ">>>", 83, ""},  // the marker entry: marker 1 unset
    {"Delete note", ">>>>>>>>>", 83, ""},
    {"Tempo", "", kAltT, "s\r"},
    {"Pitch", ">b>>>>e", kAltK, "u3\r"},
    {"Identicalize", "", kAltI, "\r"},
    {"Join identical", "", kAltJ, "y"},
    {"Zap rests", "", kAltZ, "y"},
    {"Copy block", ">b>>>>e>>>>", kAltC, ""},
    {"Copy block", ">>>b>>>>e<<<<<<<", kAltC, ""},
    {"Move block", ">b>>>>e>>>>", kAltM, ""},
    {"Move block", ">>>>>b>>e<<<<<", kAltM, ""},
    {"Delete block", ">b>>>>e", kAltD, "y"},
    {"Add marker", ">>>>>>>>>", kAltA, "1"},  // marker 1 moves to the end
    {"Add marker", ">", kAltA, "7"},
    {"Add marker", ">", kAltA, "4"},  // marker 4 moves back from 7
};

void Scene(const char* keys) {
    for (const char* k = keys; *k; ++k) {
        switch (*k) {
            case '>': Editor::Key(kRight); break;
            case '<': Editor::Key(kLeft); break;
            case 'b': Editor::Key(kF7); break;
            case 'e': Editor::Key(kF8); break;
            default: break;
        }
    }
}

TEST_F(Undo, EachCommandIsOneStepUndoneAndRedoneExactly) {
    for (const Step& step : kSteps) {
        SCOPED_TRACE(std::string(step.name) + " after \"" + step.before + "\"");
        EditTestTune();
        Scene(step.before);
        const Snapshot before = Take();
        if (step.scan) Key(step.scan);
        Chars(step.chars);
        const Snapshot after = Take();
        ASSERT_NE(after.notes, before.notes) << "the command changed nothing";
        Ctrl(kCtrlZ);
        EXPECT_EQ(StatusText(), std::string("Undone: ") + step.name);
        ExpectSame(before, Take());
        Ctrl(kCtrlY);
        EXPECT_EQ(StatusText(), std::string("Redone: ") + step.name);
        ExpectSame(after, Take());
        // Alt-Backspace undoes too; the next key clears the note.
        Key(kAltBackspace);
        ExpectSame(before, Take());
        Key(kRight);
        EXPECT_EQ(StatusText(), "");
    }
}

TEST_F(Undo, NothingToUndoSoundsTheErrorTone) {
    EditTestTune();
    vm::ClearTones();
    Ctrl(kCtrlZ);
    EXPECT_EQ(StatusText(), "Nothing to undo.");
    ASSERT_FALSE(vm::Tones().empty());
    EXPECT_EQ(vm::Tones().front().hz, tune::ToneFrequency(7, 3));
    Ctrl(kCtrlY);
    EXPECT_EQ(StatusText(), "Nothing to redo.");
    // A command given up at its question leaves nothing to undo.
    Key(kAltZ);
    Chars("n");
    Key(kRight);
    Ctrl(kCtrlZ);
    EXPECT_EQ(StatusText(), "Nothing to undo.");
    EXPECT_EQ(Notes(), TestTune());
    EXPECT_TRUE(tune::Tune().saved);
}

TEST_F(Undo, ANewCommandAfterAnUndoDropsTheRedo) {
    EditTestTune();
    Chars("w");
    Ctrl(kCtrlZ);
    Chars("h");
    Ctrl(kCtrlY);
    EXPECT_EQ(StatusText(), "Nothing to redo.");
    EXPECT_EQ(Notes()[0].duration, 720);
}

// A thousand steps go back one by one; the oldest beyond them is gone.
TEST_F(Undo, AThousandStepsBack) {
    EditTestTune();
    Key(kRight);
    for (int i = 0; i < 1001; ++i) {
        vm::Keystroke(0, kIns);
    }
    vm::Run();
    ASSERT_EQ(Notes().size(), 1011u);
    EXPECT_EQ(tune::HistorySteps(), 1000u);
    for (int i = 0; i < 1000; ++i) vm::Keystroke(kCtrlZ, 0x2C);
    vm::Run();
    EXPECT_EQ(Notes().size(), 11u);
    EXPECT_EQ(StatusText(), "Undone: Insert rest");
    Ctrl(kCtrlZ);
    EXPECT_EQ(StatusText(), "Nothing to undo.");
    EXPECT_FALSE(tune::Tune().saved);  // the first insert stays
}

// A step holds what its command changed, not the tune: on a full tune a
// Del costs a few bytes, a zap the entries it rewrote, a copy the copy.
TEST_F(Undo, AStepCostsWhatItChanged) {
    std::vector<MuzNote> full;
    for (uint32_t i = 0; i < 63487; ++i) full.push_back(i % 3 == 2 ? MakeRest(10) : Distinct(i));
    StartWith(full);
    ASSERT_EQ(Notes().size(), 63487u);
    Key(kF1);
    Key(kDel);
    EXPECT_EQ(tune::HistorySteps(), 1u);
    EXPECT_LT(tune::HistoryBytes(), 1024u);

    std::size_t was = tune::HistoryBytes();
    Key(kAltZ);
    Chars("y");
    const std::size_t zapped = full.size() - 1 - Notes().size();
    EXPECT_GT(zapped, 20000u);
    // The range as it was and as it became, and little else.
    EXPECT_LT(tune::HistoryBytes() - was, (2 * (full.size() - 1) - zapped) * 4 + 1024);

    was = tune::HistoryBytes();
    Key(kCtrlPgUp);
    Key(kF7);
    for (int i = 0; i < 333; ++i) vm::Keystroke(0, kPgDn);  // 20,000 notes on
    vm::Run();
    Key(kF8);
    Key(kCtrlPgDn);
    const uint16_t count = static_cast<uint16_t>(Notes().size());
    Key(kAltC);
    const auto copied = static_cast<std::size_t>(Notes().size() - count);
    ASSERT_GT(copied, 19000u);
    EXPECT_LT(tune::HistoryBytes() - was, copied * 4 + 1024);
    // And all of it comes back.
    for (int i = 0; i < 3; ++i) vm::Keystroke(kCtrlZ, 0x2C);
    vm::Run();
    EXPECT_TRUE(Notes() == full);
}

// Recorded or erased on the main screen, the tune is not the one the steps
// know: the editor starts again with none.
TEST_F(Undo, AChangeOnTheMainScreenEndsTheHistory) {
    EditTestTune();
    Chars("w");
    Esc();
    Key(kF1);
    Ctrl(kCtrlZ);
    EXPECT_EQ(StatusText(), "Undone: Whole note");
    Chars("w");
    Esc();
    tune::EntryAt(0) = MakeNote(1, 1, 1, 1);  // as a recording would have it
    Key(kF1);
    Ctrl(kCtrlZ);
    EXPECT_EQ(StatusText(), "Nothing to undo.");
}

std::string Muz(const std::vector<MuzNote>& notes) {
    std::string b(36, '\0');
    for (int m = 0; m < 10; ++m) b[2 * m] = b[2 * m + 1] = '\xFF';
    const auto count = static_cast<uint16_t>(notes.size());
    std::memcpy(&b[20], &count, 2);
    for (const MuzNote& e : notes) b.append(reinterpret_cast<const char*>(&e), 4);
    return b;
}

class UndoWithFiles : public dostest::DosTest {
   protected:
    void SetUp() override {
        DosTest::SetUp();
        dosui::ResetBlock();
    }
    void TearDown() override {
        vm::Stop();
        tune::FreeNoteMemory();
        dosui::ResetBlock();
        DosTest::TearDown();
    }
    void Edit(const std::vector<MuzNote>& notes) {
        dostest::WriteHostFile(dir_ + "/SONG.MUZ", Muz(notes));
        vm::Start(melodeck::MelodeckProgram, {"song"});
        vm::Run();
        // The block indicator written once, as a load writes it.
        Editor::Key(pc::kScanU);
        Editor::Key(pc::kScanU);
    }
    static void Type(const std::string& text) {
        vm::Type(text);
        vm::Run();
    }
    static void Ctrl(char c) {
        vm::Keystroke(static_cast<uint8_t>(c), c == kCtrlZ ? 0x2C : 0x15);
        vm::Run();
    }
};

// A load that replaced or added to the tune comes undone like any command,
// the name and file record with it.
TEST_F(UndoWithFiles, ALoadIsOneStep) {
    const std::vector<MuzNote> song = {MakeNote(4, 10, 2, 480), MakeRest(120)};
    const std::vector<MuzNote> other = {MakeNote(3, 12, 0, 45)};
    dostest::WriteHostFile(dir_ + "/OTHER.MUZ", Muz(other));
    for (const char* answer : {"r", "a"}) {
        SCOPED_TRACE(answer);
        Edit(song);
        const Snapshot before = Take();
        Editor::Key(kF3);
        Type(std::string(20, '\b') + "other\r");
        Type(answer);
        const Snapshot after = Take();
        ASSERT_NE(after.notes, before.notes);
        EXPECT_EQ(tune::Tune().file_name, "OTHER.MUZ");
        Ctrl(kCtrlZ);
        EXPECT_EQ(Editor::StatusText(), "Undone: Load");
        ExpectSame(before, Take());
        EXPECT_EQ(tune::Tune().file_name, "song.MUZ");
        Ctrl(kCtrlY);
        ExpectSame(after, Take());
        EXPECT_EQ(tune::Tune().file_name, "OTHER.MUZ");
        vm::Stop();
        tune::FreeNoteMemory();
    }
}

// A load from the main screen, the tune as the editor left it: the load is
// one more step, and the editor's own steps stay behind it.
TEST_F(UndoWithFiles, ALoadFromTheMainScreenKeepsTheEditorsSteps) {
    const std::vector<MuzNote> song = {MakeNote(4, 10, 2, 480), MakeRest(120)};
    dostest::WriteHostFile(dir_ + "/OTHER.MUZ", Muz({MakeNote(3, 12, 0, 45)}));
    Edit(song);
    Editor::Chars("w");
    Editor::Esc();
    Editor::Key(kF3);  // on the main screen
    Type(std::string(20, '\b') + "other\r");
    Type("r");
    EXPECT_EQ(Editor::StatusText(), "Save current tune? [Y]");
    Type("n");
    Editor::Key(kF1);
    EXPECT_EQ(Editor::Notes(), std::vector<MuzNote>{MakeNote(3, 12, 0, 45)});
    Ctrl(kCtrlZ);
    EXPECT_EQ(Editor::StatusText(), "Undone: Load");
    Ctrl(kCtrlZ);
    EXPECT_EQ(Editor::StatusText(), "Undone: Whole note");
    EXPECT_EQ(Editor::Notes(), song);
}

// The saved flag follows the file: after a save, undoing makes the tune
// differ from it, and redoing makes it the file's again.
TEST_F(UndoWithFiles, TheSavedFlagFollowsTheFile) {
    Edit({MakeNote(4, 10, 2, 480), MakeRest(120)});
    Editor::Chars("w");
    EXPECT_FALSE(tune::Tune().saved);
    Editor::Key(kF2);
    Type("\r");  // the name SONG.MUZ
    Type("o");
    ASSERT_TRUE(tune::Tune().saved);
    Ctrl(kCtrlZ);
    EXPECT_FALSE(tune::Tune().saved);
    Ctrl(kCtrlY);
    EXPECT_TRUE(tune::Tune().saved);
    Ctrl(kCtrlZ);
    Editor::Chars("h");  // a new branch: the saved tune is out of reach
    Ctrl(kCtrlZ);
    EXPECT_FALSE(tune::Tune().saved);
}

}  // namespace
}  // namespace editor_test
