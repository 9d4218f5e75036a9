// Blocks and markers, the jumps and Examine on the virtual PC.
#include <gtest/gtest.h>

#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/editor/tests/editor_support.h"

namespace editor_test {
namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;
using tune::MuzNote;

// Scan codes of the Alt keys, sent as extended keys. Alt-B and Alt-E set the block's begin and end
// like F7 and F8, Alt-U toggles whether the block is shown, and Alt-C, Alt-M and Alt-D copy, move
// and delete it. Alt-A adds a marker, Alt-G starts a jump and Alt-X is Examine.
enum : uint8_t {
    kAltU = 22,
    kAltC = 46,
    kAltM = 50,
    kAltD = 32,
    kAltA = 30,
    kAltG = 34,
    kAltX = 45,
    kAltB = 48,
    kAltE = 18
};

// The live state, by reference: the tests read results from it and also write to it, for example
// to fill the marker table before F1 opens the editor.
tune::TuneState& T() {
    return tune::Tune();
}

// Moves the highlight to note i from the first note.
void GoToNote(int i) {
    // Starting from the first note makes the result independent of where the highlight was. An i
    // equal to the note count ends on the position after the last note, where a copy or a move
    // appends. It costs one key per note, so the 50,000-note test jumps with Alt-G instead.
    Editor::Key(kCtrlPgUp);
    for (int k = 0; k < i; ++k) Editor::Key(kRight);
}

// Finds the block's marking among the 60 cells of the screen: first row lit, second row normal.
// The cell under the highlight fails the second test and is left out even when its note is in the
// block. The numbers are cells, which equal note numbers while the page starts at note 0.
std::vector<int> LitFirstRows() {
    std::vector<int> lit;
    for (int k = 0; k < 60; ++k)
        if (Editor::CellAttr(k, 0) == kHighlight && Editor::CellAttr(k, 1) == kNormal)
            lit.push_back(k);
    return lit;
}

// The bounds are stored as marked, even when they cross. With begin 2 and end 5 the block shows;
// an end at 1 hides it, and a begin at 7 then leaves 7 and 1 in place instead of swapping them or
// pulling one along.
TEST_F(Editor, MarkingTheEndBeforeTheBeginHidesTheBlock) {
    EditWith(DistinctRun(10));
    GoToNote(2);
    Key(kF7);
    GoToNote(5);
    Key(kF8);
    EXPECT_TRUE(T().block_shown);
    EXPECT_EQ(Text(20, 72, 5), "BLOCK");
    EXPECT_EQ(LitFirstRows(), (std::vector<int>{2, 3, 4}));  // 5 holds the highlight
    GoToNote(1);
    Key(kAltE);  // end before the begin
    EXPECT_FALSE(T().block_shown);
    EXPECT_EQ(Text(20, 72, 5), "     ");
    // The word is both blanked and given the hidden attribute, so the two are checked apart.
    EXPECT_EQ(vm::AttrAt(20, 72), kHidden);
    GoToNote(7);
    Key(kAltB);  // begin after the end
    EXPECT_FALSE(T().block_shown);
    EXPECT_EQ(T().block_begin, 7);
    EXPECT_EQ(T().block_end, 1);
}

TEST_F(Editor, EndInAnEmptyTuneGivesAnEmptyHiddenBlock) {
    EditWith({});
    Key(kF8);
    // With no notes the end becomes -1, so block_end must be signed. It must also hold 40,004 in
    // the long-tune test, which a signed 16-bit field could not.
    EXPECT_EQ(T().block_end, -1);
    EXPECT_FALSE(T().block_shown);
}

TEST_F(Editor, ToggleTwiceShowsTheSameAndAnEmptyBlockChangesNothing) {
    EditWith(DistinctRun(10));
    GoToNote(3);
    Key(kF7);
    Key(kRight);
    Key(kF8);
    // The highlight is parked outside the block 3..4, so that it neither hides a lit cell from
    // LitFirstRows nor differs between the two screen texts compared below.
    GoToNote(8);
    const std::string shown = vm::ScreenText();
    Key(kAltU);
    EXPECT_FALSE(T().block_shown);
    EXPECT_EQ(LitFirstRows(), std::vector<int>{});
    Key(kAltU);
    EXPECT_EQ(vm::ScreenText(), shown);

    // A hidden block whose end lies before its begin.
    GoToNote(2);
    // The end goes to 2 while the begin stays at 3. Alt-U then shows the block all the same:
    // block_shown and the word BLOCK do not promise that the block holds a note, so the commands
    // must compare the bounds themselves.
    Key(kAltE);
    Key(kAltU);
    EXPECT_EQ(Text(20, 72, 5), "BLOCK");
    EXPECT_EQ(LitFirstRows(), std::vector<int>{});
    const std::vector<MuzNote> before = Notes();
    GoToNote(9);
    Key(kAltC);
    Key(kAltM);
    EXPECT_EQ(Notes(), before);
    // The delete question comes up even for an empty block that is shown. Answering yes removes
    // nothing but still hides the block.
    Key(kAltD);
    EXPECT_EQ(StatusText().substr(0, 46), "Are you sure you want to delete the marked blo");
    Chars("y");
    EXPECT_EQ(Notes(), before);
    EXPECT_FALSE(T().block_shown);
}

TEST_F(Editor, CopyBeforeTheBlockMovesItsBoundsWithIt) {
    std::vector<MuzNote> tune = DistinctRun(12);
    EditWith(tune);
    GoToNote(6);
    Key(kF7);
    GoToNote(10);
    Key(kF8);
    GoToNote(1);
    Key(kAltC);
    // Five notes, 6 to 10, are inserted at 1, ahead of the block, so both bounds grow by five: 6
    // becomes 11 and 10 becomes 15. They go on naming the original notes, not the copy, and the
    // highlight stays at 1, on the first copied note.
    EXPECT_EQ(T().block_begin, 11);
    EXPECT_EQ(T().block_end, 15);
    std::vector<MuzNote> want(tune.begin(), tune.begin() + 1);
    want.insert(want.end(), tune.begin() + 6, tune.begin() + 11);
    want.insert(want.end(), tune.begin() + 1, tune.end());
    EXPECT_EQ(Notes(), want);
    EXPECT_EQ(LitFirstRows(), (std::vector<int>{11, 12, 13, 14, 15}));
    EXPECT_EQ(Current(), 1);
    EXPECT_FALSE(T().saved);
}

TEST_F(Editor, CopyLeavesMarkersWhereTheyWere) {
    StartWith({MakeNote(4, 1, 0, 10), MakeMarkerEntry('3'), MakeNote(4, 2, 0, 20),
               MakeNote(4, 3, 0, 30)});
    // The table holds the note number of each digit's entry and has to agree with the tune. Marker
    // 3 stands at 1, and the table is set before F1 opens the editor.
    T().markers.pos[3] = 1;
    Key(kF1);
    Key(kF7);
    GoToNote(2);
    Key(kF8);
    GoToNote(4);  // after the last note
    Key(kAltC);
    // The block 0..2 has three entries, but two are copied: a second entry for marker 3 would
    // leave the table with one position for two places. The copy lands behind the block, so
    // neither the marker nor the bounds shift.
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 10), MakeMarkerEntry('3'),
                                             MakeNote(4, 2, 0, 20), MakeNote(4, 3, 0, 30),
                                             MakeNote(4, 1, 0, 10), MakeNote(4, 2, 0, 20)}));
    EXPECT_EQ(T().markers.pos[3], 1);
    EXPECT_EQ(T().block_begin, 0);
    EXPECT_EQ(T().block_end, 2);
}

// Block bounds past 32,767: a tune holds up to 63,487 notes.
TEST_F(Editor, BlockFarIntoALongTune) {
    const std::vector<MuzNote> tune = DistinctRun(50000);
    EditWith(tune);
    // The first g is the key that chooses the direct jump, and the number follows it. The second
    // jump is relative: 40,000 + 4 gives the end.
    Key(kAltG);
    Chars("g40000\r");
    Key(kF7);
    Key(kAltG);
    Chars("+4\r");
    Key(kF8);
    EXPECT_EQ(T().block_begin, 40000);
    EXPECT_EQ(T().block_end, 40004);
    EXPECT_TRUE(T().block_shown);
    // The destination is the position after the last note, 50,000. The block's five notes land at
    // 50,000 to 50,004, which makes the count 50,005; a 16-bit signed index anywhere on this path
    // would turn negative.
    Key(kCtrlPgDn);
    Key(kAltC);
    ASSERT_EQ(T().NoteCount, 50005);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tune::EntryAt(static_cast<uint16_t>(50000 + i)), tune[40000 + i]);
    Key(kF10);  // plays the block: from its begin to its end
    EXPECT_EQ(Current(), 40004);
}

TEST_F(Editor, CopyOntoItselfIsRefused) {
    EditWith(DistinctRun(6));
    Key(kF7);
    GoToNote(3);
    Key(kF8);
    GoToNote(2);
    const std::vector<MuzNote> before = Notes();
    // Clearing the recorded tones first ties the tone found below to the refusal.
    vm::ClearTones();
    Key(kAltC);
    EXPECT_EQ(StatusText(), "CAN'T copy block onto itself.  Press a key.");
    ASSERT_FALSE(vm::Tones().empty());  // the error tone
    // The message waits for a key. The space ends that wait, so Alt-M afterwards reaches the
    // editor as a command.
    Chars(" ");
    Key(kAltM);
    EXPECT_EQ(StatusText(), "CAN'T copy block onto itself.  Press a key.");
    Chars(" ");
    // A refusal comes before any change: the notes are the same and the tune still counts as saved
    // after both commands.
    EXPECT_EQ(Notes(), before);
    EXPECT_TRUE(T().saved);
    EXPECT_EQ(StatusText(), "");
}

TEST_F(Editor, CopyRefusedWhenMemoryIsFull) {
    StartWith({});
    const uint32_t cap = tune::Capacity();
    // The entries are written straight into note memory and the count is set afterwards, which
    // brings the tune within two notes of its capacity before the editor opens.
    for (uint32_t i = 0; i < cap - 2; ++i) tune::EntryAt(static_cast<uint16_t>(i)) = Distinct(i);
    T().NoteCount = static_cast<uint16_t>(cap - 2);
    Key(kF1);
    Key(kF7);
    Key(kRight);
    Key(kRight);
    Key(kF8);  // three notes; room for two
    // The destination lies outside the block, so the refusal can come from the lack of room alone.
    // The copy is refused whole: three notes do not fit in two slots, and the two that would fit
    // are not added.
    Key(kCtrlPgDn);
    Key(kAltC);
    EXPECT_EQ(StatusText(), "SORRY, not enough memory.  Press a key.");
    Chars(" ");
    EXPECT_EQ(T().NoteCount, cap - 2);
}

// The block is 2..4: the notes on its ends are inside it, those next to it not.
TEST_F(Editor, CopyOntoEitherEndOfTheBlockIsRefusedAndNextToItTaken) {
    const auto d = DistinctRun(8);
    struct Case {
        int at;
        std::vector<MuzNote> after;  // empty: refused
    };
    // Position 1 is just before the block and 5 just after it. Inserting d[2] to d[4] at 1 pushes
    // d[1] and the rest up by three; at 5 the copy follows the original directly. Positions 2 and
    // 4 are the block's own ends, and both count as inside.
    const std::vector<Case> cases = {
        {1, {d[0], d[2], d[3], d[4], d[1], d[2], d[3], d[4], d[5], d[6], d[7]}},
        {2, {}},
        {4, {}},
        {5, {d[0], d[1], d[2], d[3], d[4], d[2], d[3], d[4], d[5], d[6], d[7]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EditWith(d);
        GoToNote(2);
        Key(kF7);
        GoToNote(4);
        Key(kF8);
        GoToNote(c.at);
        Key(kAltC);
        if (c.after.empty()) {
            EXPECT_EQ(StatusText(), "CAN'T copy block onto itself.  Press a key.");
            Chars(" ");
            EXPECT_EQ(Notes(), d);
        } else {
            EXPECT_EQ(StatusText(), "");
            EXPECT_EQ(Notes(), c.after);
        }
    }
}

// The other side of the memory limit: cap - 3 notes plus three make exactly cap, which is allowed.
// Together with the refusal at cap - 2 this pins the comparison to the note.
TEST_F(Editor, CopyThatExactlyFillsMemoryIsTaken) {
    StartWith({});
    const uint32_t cap = tune::Capacity();
    for (uint32_t i = 0; i < cap - 3; ++i) tune::EntryAt(static_cast<uint16_t>(i)) = Distinct(i);
    T().NoteCount = static_cast<uint16_t>(cap - 3);
    Key(kF1);
    Key(kF7);
    Key(kRight);
    Key(kRight);
    Key(kF8);  // three notes; room for three
    Key(kCtrlPgDn);
    Key(kAltC);
    EXPECT_EQ(StatusText(), "");
    ASSERT_EQ(T().NoteCount, cap);
    // The copy fills the last three slots with the block's notes 0, 1 and 2, so the top entry of
    // the memory is written as well.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(tune::EntryAt(static_cast<uint16_t>(cap - 3 + i)), Distinct(i));
}

// The gap opens at the marker entry: it and its jump move on with it.
TEST_F(Editor, CopyOntoAMarkerEntryMovesTheMarker) {
    const auto d = DistinctRun(5);
    StartWith({d[0], d[1], d[2], MakeMarkerEntry('7'), d[4]});
    T().markers.pos[7] = 3;
    Key(kF1);
    Key(kF7);
    Key(kRight);
    Key(kF8);
    GoToNote(3);
    Key(kAltC);
    EXPECT_EQ(Notes(),
              (std::vector<MuzNote>{d[0], d[1], d[2], d[0], d[1], MakeMarkerEntry('7'), d[4]}));
    // Two notes go in at 3, the marker's own position, so it moves to 3 + 2 = 5. A shift that took
    // in just the markers beyond the insertion point would leave the table at 3, on a copied note.
    EXPECT_EQ(T().markers.pos[7], 5);
}

// A block whose last entry is marker 9: a copy leaves the marker out, a move
// takes it along.
TEST_F(Editor, BlockEndingOnAMarker) {
    const auto d = DistinctRun(4);
    const std::vector<MuzNote> tune = {d[0], d[1], MakeMarkerEntry('9'), d[3]};
    StartWith(tune);
    T().markers.pos[9] = 2;
    Key(kF1);
    GoToNote(1);
    Key(kF7);
    Key(kRight);
    Key(kF8);
    GoToNote(4);
    Key(kAltC);
    // The block is d[1] and marker 9, but the copy adds d[1] alone, so the tune grows by one
    // entry. The table still points to the original at 2.
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{d[0], d[1], MakeMarkerEntry('9'), d[3], d[1]}));
    EXPECT_EQ(T().markers.pos[9], 2);

    // The copy has changed the tune, so the move starts again from the same entries and table.
    StartWith(tune);
    T().markers.pos[9] = 2;
    Key(kF1);
    GoToNote(1);
    Key(kF7);
    Key(kRight);
    Key(kF8);
    GoToNote(4);
    Key(kAltM);
    // With the block's two entries taken out, the destination 4 becomes 2. The block then occupies
    // 2 and 3, and marker 9, one entry into it, is found at 2 + 1 = 3.
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{d[0], d[3], d[1], MakeMarkerEntry('9')}));
    EXPECT_EQ(T().markers.pos[9], 3);
    EXPECT_EQ(T().block_begin, 2);
    EXPECT_EQ(T().block_end, 3);
}

// A block whose first entry is marker 0, copied and moved to the end of the
// tune: the copy has no marker, the move takes it along with its jump.
TEST_F(Editor, BlockStartingOnAMarker) {
    const auto d = DistinctRun(4);
    const std::vector<MuzNote> tune = {d[0], MakeMarkerEntry('0'), d[2], d[3]};
    // Both commands run on the same tune and block, so the two results differ just by how a marker
    // entry is treated.
    for (uint8_t key : {kAltC, kAltM}) {
        SCOPED_TRACE(key);
        StartWith(tune);
        T().markers.pos[0] = 1;
        Key(kF1);
        GoToNote(1);
        Key(kF7);
        Key(kRight);
        Key(kF8);
        GoToNote(4);
        Key(key);
        if (key == kAltC) {
            EXPECT_EQ(Notes(),
                      (std::vector<MuzNote>{d[0], MakeMarkerEntry('0'), d[2], d[3], d[2]}));
            EXPECT_EQ(T().markers.pos[0], 1);
        } else {
            EXPECT_EQ(Notes(), (std::vector<MuzNote>{d[0], d[3], MakeMarkerEntry('0'), d[2]}));
            EXPECT_EQ(T().markers.pos[0], 2);
            EXPECT_EQ(T().block_begin, 2);
            EXPECT_EQ(T().block_end, 3);  // the last entry of the tune
            // After a move the highlight stands on the block's new begin. The destination 4 has
            // become 2, since the two moved entries lay before it.
            EXPECT_EQ(Current(), 2);
        }
    }
}

// Marker entries whose byte is no digit (from a file): moved as they are,
// and no marker of the table changes.
TEST_F(Editor, MoveTakesOddMarkerEntriesAlong) {
    const auto d = DistinctRun(4);
    // The 0xF0 byte makes these marker entries, but their characters are the neighbours of '0' and
    // '9'. Taken as digits they would give the indexes -1 and 10, just outside the ten places of
    // the table, so a move must check the character before it updates a position.
    const MuzNote low{'0' - 1, 0xF0, 0}, high{'9' + 1, 0xF0, 0};
    StartWith({d[0], low, high, d[3]});
    Key(kF1);
    GoToNote(1);
    Key(kF7);
    Key(kRight);
    Key(kF8);
    GoToNote(4);
    Key(kAltM);
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{d[0], d[3], low, high}));
    for (int m = 0; m < 10; ++m) EXPECT_EQ(T().markers.pos[m], tune::kMarkerUnset) << m;
}

// A hidden block and a shown empty one: copy, move and delete change
// nothing, not even the saved flag, the block or the current note.
TEST_F(Editor, HiddenOrEmptyBlockIsNotCopiedMovedOrDeleted) {
    // Each command meets two kinds of block it must leave alone: first 1..2, hidden but with notes
    // in it, then 1..0, shown but empty. The first asks no question even for Alt-D, so no answer
    // is typed there.
    for (uint8_t key : {kAltC, kAltM, kAltD}) {
        SCOPED_TRACE(key);
        EditWith(DistinctRun(6));
        GoToNote(1);
        Key(kF7);
        GoToNote(2);
        Key(kF8);
        Key(kAltU);  // hidden
        GoToNote(4);
        Key(key);
        EXPECT_EQ(Notes(), DistinctRun(6));
        EXPECT_TRUE(T().saved);
        EXPECT_EQ(T().block_begin, 1);
        EXPECT_EQ(T().block_end, 2);
        GoToNote(0);
        Key(kAltE);  // the end before the begin
        // Marking the end before the begin leaves the block hidden, so Alt-U is needed to bring it
        // back on view while empty.
        Key(kAltU);
        ASSERT_TRUE(T().block_shown);
        GoToNote(4);
        Key(key);
        if (key == kAltD) Chars("y");
        EXPECT_EQ(Notes(), DistinctRun(6));
        EXPECT_TRUE(T().saved);
        EXPECT_EQ(T().block_begin, 1);
        EXPECT_EQ(T().block_end, 0);
        // A delete that removes notes takes the highlight to the block's begin; here it stays at
        // 4, since nothing was removed.
        EXPECT_EQ(Current(), 4);
    }
}

TEST_F(Editor, MoveOfOneNote) {
    const auto d = DistinctRun(5);
    EditWith(d);
    GoToNote(1);
    Key(kF7);
    // F7 and F8 on the same note give begin = end = 1, a block of one note, because the end is
    // inclusive.
    Key(kF8);
    GoToNote(4);
    Key(kAltM);
    // The destination is the place before d[4]. Taking d[1] out lowers it from 4 to 3, and both
    // bounds follow the note there.
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{d[0], d[2], d[3], d[1], d[4]}));
    EXPECT_EQ(T().block_begin, 3);
    EXPECT_EQ(T().block_end, 3);
    EXPECT_FALSE(T().saved);
}

// The block 1..2 holds marker 3 and one note. The marker goes with its entry and its digit becomes
// free, while marker 8 behind the block drops by the two deleted entries, from 4 to 2.
TEST_F(Editor, DeleteUnsetsMarkersInsideAndMovesLaterOnes) {
    StartWith({MakeNote(4, 1, 0, 10), MakeMarkerEntry('3'), MakeNote(4, 2, 0, 20),
               MakeNote(4, 3, 0, 30), MakeMarkerEntry('8'), MakeNote(4, 4, 0, 40)});
    T().markers.pos[3] = 1;
    T().markers.pos[8] = 4;
    Key(kF1);
    GoToNote(1);
    Key(kF7);
    GoToNote(2);
    Key(kF8);
    // The highlight starts behind the block, so that its arrival at 1 shows that the delete moved
    // it.
    GoToNote(5);
    Key(kAltD);
    Chars("\r");  // Y, the default
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 10), MakeNote(4, 3, 0, 30),
                                             MakeMarkerEntry('8'), MakeNote(4, 4, 0, 40)}));
    EXPECT_EQ(T().markers.pos[3], tune::kMarkerUnset);
    EXPECT_EQ(T().markers.pos[8], 2);
    EXPECT_EQ(Current(), 1);  // the block's begin
    EXPECT_FALSE(T().block_shown);
    EXPECT_EQ(Cell(2), "MARKER|  8   ");
}

// Deleting the block at the end of the tune leaves its begin just after
// the last note: shown again, it holds nothing, so a copy adds nothing.
TEST_F(Editor, BlockDeletedAtTheEndHoldsNothingAfterwards) {
    const std::vector<MuzNote> tune = DistinctRun(6);
    EditWith(tune);
    GoToNote(3);
    Key(kF7);
    GoToNote(5);
    Key(kF8);
    Key(kAltD);
    Chars("y");
    EXPECT_EQ(Notes(), std::vector<MuzNote>(tune.begin(), tune.begin() + 3));
    // Three notes are left, so the begin of 3 equals the count. The end has to lie below it: an
    // end left at 5 would let the next copy read entries past the tune.
    EXPECT_LT(T().block_end, T().block_begin);
    Key(kAltU);
    GoToNote(0);
    Key(kAltC);
    Key(kAltM);
    EXPECT_EQ(Notes(), std::vector<MuzNote>(tune.begin(), tune.begin() + 3));
}

TEST_F(Editor, NoToTheDeleteQuestionHidesTheBlockUnchanged) {
    EditWith(DistinctRun(6));
    GoToNote(1);
    Key(kF7);
    GoToNote(3);
    Key(kF8);
    Key(kAltD);
    Chars("n");
    EXPECT_EQ(Notes(), DistinctRun(6));
    // Yes and no both hide the block. After a no its bounds are kept, so Alt-U brings back 1..3.
    EXPECT_FALSE(T().block_shown);
    Key(kAltU);
    EXPECT_EQ(T().block_begin, 1);
    EXPECT_EQ(T().block_end, 3);
    EXPECT_EQ(LitFirstRows(), (std::vector<int>{1, 2}));  // 3 holds the highlight
}

TEST_F(Editor, MovedBlockKeepsItsMarkersForTheJumps) {
    StartWith({MakeNote(4, 1, 0, 10), MakeMarkerEntry('4'), MakeNote(4, 2, 0, 20),
               MakeNote(4, 3, 0, 30), MakeNote(4, 5, 0, 50)});
    T().markers.pos[4] = 1;
    Key(kF1);
    Key(kF7);
    GoToNote(2);
    Key(kF8);  // C, marker 4, C#
    GoToNote(4);
    Key(kAltM);
    // Three entries leave from in front of the destination, so 4 becomes 1. The block keeps its
    // inner order, and marker 4, one entry into it, goes from 1 to 2.
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 3, 0, 30), MakeNote(4, 1, 0, 10),
                                             MakeMarkerEntry('4'), MakeNote(4, 2, 0, 20),
                                             MakeNote(4, 5, 0, 50)}));
    EXPECT_EQ(T().markers.pos[4], 2);
    EXPECT_EQ(T().block_begin, 1);
    EXPECT_EQ(T().block_end, 3);
    EXPECT_TRUE(T().block_shown);
    EXPECT_EQ(Current(), 1);
    // The jump finds it.
    Key(kCtrlPgUp);
    Key(kAltG);
    Chars("m");
    EXPECT_EQ(StatusText(), "Which marker? (4NP):");
    Chars("4");
    EXPECT_EQ(Current(), 2);
}

TEST_F(Editor, MoveBeforeTheBlock) {
    EditWith(DistinctRun(6));
    GoToNote(3);
    Key(kF7);
    GoToNote(4);
    Key(kF8);
    GoToNote(1);
    Key(kAltM);
    const auto d = DistinctRun(6);
    // Moving towards the start needs no correction of the destination: nothing is taken out before
    // 1, so the block lands at 1 and 2, and d[1] and d[2] move up behind it.
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{d[0], d[3], d[4], d[1], d[2], d[5]}));
    EXPECT_EQ(T().block_begin, 1);
    EXPECT_EQ(T().block_end, 2);
    EXPECT_EQ(Current(), 1);
}

TEST_F(Editor, AddingAMarkerInUseMovesIt) {
    StartWith({MakeNote(4, 1, 0, 10), MakeMarkerEntry('5'), MakeNote(4, 2, 0, 20),
               MakeNote(4, 3, 0, 30)});
    T().markers.pos[5] = 1;
    Key(kF1);
    GoToNote(3);
    Key(kAltA);
    EXPECT_EQ(StatusText(), "Add which marker (0..9) (012346789 are free):");
    Chars("5");
    // A digit has one place in the tune, so the old entry at 1 is taken out before the new one
    // goes in. That lowers the destination from 3 to 2, puts the marker before the last note as
    // asked, and leaves the count at four.
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 10), MakeNote(4, 2, 0, 20),
                                             MakeMarkerEntry('5'), MakeNote(4, 3, 0, 30)}));
    EXPECT_EQ(T().markers.pos[5], 2);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Cell(2), "MARKER|  5   ");
    EXPECT_FALSE(T().saved);
}

TEST_F(Editor, MarkerAfterTheLastNoteIsAppended) {
    EditWith({MakeNote(4, 1, 0, 10)});
    Key(kCtrlPgDn);
    Key(kAltA);
    Chars("7");
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 10), MakeMarkerEntry('7')}));
    EXPECT_EQ(T().markers.pos[7], 1);
    Key(kAltA);
    // Esc at the question adds nothing, although the position and the room would allow a marker.
    Chars("\x1b");
    EXPECT_EQ(Notes().size(), 2u);
}

// The last free slot takes a marker; with none left the tune stays as it is.
TEST_F(Editor, MarkerTakesTheLastFreeSlot) {
    StartWith({});
    const uint32_t cap = tune::Capacity();
    for (uint32_t i = 0; i < cap - 1; ++i) tune::EntryAt(static_cast<uint16_t>(i)) = Distinct(i);
    T().NoteCount = static_cast<uint16_t>(cap - 1);
    Key(kF1);
    Key(kCtrlPgDn);
    Key(kAltA);
    Chars("3");
    ASSERT_EQ(T().NoteCount, cap);
    EXPECT_EQ(tune::EntryAt(static_cast<uint16_t>(cap - 1)), MakeMarkerEntry('3'));
    EXPECT_EQ(T().markers.pos[3], cap - 1);
    // The memory is now full. Digit 4 is still free, so taking it would need a new slot; count,
    // last entry and both table positions must stay as they are.
    Key(kAltA);
    Chars("4");
    EXPECT_EQ(T().NoteCount, cap);
    EXPECT_EQ(tune::EntryAt(static_cast<uint16_t>(cap - 1)), MakeMarkerEntry('3'));
    EXPECT_EQ(T().markers.pos[3], cap - 1);
    EXPECT_EQ(T().markers.pos[4], tune::kMarkerUnset);
}

// One jump: the note to start from, the keys typed after Alt-G, and the note expected afterwards.
struct JumpCase {
    const char* name;
    int from;
    std::string keys;
    int to;
};

TEST_F(Editor, GoToMovesByDistanceNumberAndMarker) {
    // The tune has 100 entries with markers at 10 and 50, and jumps are held to 0..100, where 100
    // is the position after the last note. 90 + 65535 is 65625, which in 16 bits would wrap to 89
    // instead of stopping at 100. In the direct jumps the first key, even Enter, just chooses the
    // kind. The last case splits its string because "\x1b5" would read as one longer hex escape.
    const std::vector<JumpCase> cases = {
        {"forward past the end", 90, "+20\r", 100},
        {"forward", 10, "+20\r", 30},
        {"forward, however far", 90, "+65535\r", 100},
        {"backward past the start", 90, "-200\r", 0},
        {"backward", 90, "-5\r", 85},
        {"direct", 90, "x42\r", 42},
        {"direct to the end", 3, "\r100\r", 100},
        {"next marker", 30, "mn", 50},
        {"previous marker", 30, "mp", 10},
        {"next with none after", 60, "mn", 100},
        {"previous from after", 60, "mp", 50},
        {"by digit", 0, "m7", 10},
        {"esc at the marker", 30, "m\x1b", 30},
        {"esc at the number", 30, "+5\x1b", 30},
        {"esc at the direct number", 30,
         "\x1b"
         "5\x1b",
         30},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MuzNote> tune = DistinctRun(100);
        tune[50] = MakeMarkerEntry('2');
        tune[10] = MakeMarkerEntry('7');
        StartWith(tune);
        T().markers.pos[2] = 50;
        T().markers.pos[7] = 10;
        T().current_note = static_cast<uint16_t>(c.from);
        Key(kF1);
        // The start is reached by keys: Down moves ten notes and Right one, so 85 would take eight
        // and five. The assertion below makes sure of it before the jump is judged.
        Key(kCtrlPgUp);
        for (int i = 0; i < c.from / 10; ++i) Key(kDown);
        for (int i = 0; i < c.from % 10; ++i) Key(kRight);
        ASSERT_EQ(Current(), c.from);
        Key(kAltG);
        Chars(c.keys);
        Key(pc::kKeyF11);  // one more pass of the loop
        EXPECT_EQ(Current(), c.to);
        // Pages begin at multiples of 60, so a jump to 100 must show the highlight in cell 40 and
        // one to 85 in cell 25.
        EXPECT_EQ(HighlightCell(), c.to % 60);
        EXPECT_EQ(StatusText(), "");
    }
}

TEST_F(Editor, MarkerPromptListsOnlyTheDigitsInUse) {
    std::vector<MuzNote> tune = DistinctRun(60);
    tune[50] = MakeMarkerEntry('2');
    tune[10] = MakeMarkerEntry('7');
    StartWith(tune);
    T().markers.pos[2] = 50;
    T().markers.pos[7] = 10;
    Key(kF1);
    // The first question waits for the kind of jump. M leads to a second one that lists the digits
    // in use in ascending order, then N and P for the next and previous marker.
    Key(kAltG);
    EXPECT_EQ(StatusText(),
              "Hit +/- for relative jump, M for marker, any other key for direct jump.");
    Chars("m");
    EXPECT_EQ(StatusText(), "Which marker? (27NP):");
    Chars("5");      // not in use: ignored
    Key(kCtrlPgUp);  // an extended key past scan code 127: ignored too
    EXPECT_EQ(StatusText(), "Which marker? (27NP):");
    Chars("2");
    EXPECT_EQ(Current(), 50);
}

TEST_F(Editor, JumpToMarkerZero) {
    std::vector<MuzNote> tune = DistinctRun(20);
    tune[5] = MakeMarkerEntry('0');
    StartWith(tune);
    // Digit 0 is a marker like the others: index 0 of the table must not be mistaken for "no
    // marker", neither in the list nor in the jump.
    T().markers.pos[0] = 5;
    Key(kF1);
    Key(kAltG);
    Chars("m");
    EXPECT_EQ(StatusText(), "Which marker? (0NP):");
    Chars("0");
    EXPECT_EQ(Current(), 5);
}

TEST_F(Editor, DirectJumpAboveTheCountIsRefused) {
    EditWith(DistinctRun(20));
    Key(kAltG);
    Chars("g");
    EXPECT_EQ(StatusText(), "To what note?0");
    vm::ClearTones();
    // With 20 notes the highest number taken is 20, the position after the last note. 21 beeps and
    // leaves the entry open, so the two backspaces below correct it in place without a second
    // Alt-G.
    Chars("21\r");
    EXPECT_FALSE(vm::Tones().empty());  // the entry's beep
    EXPECT_EQ(Current(), 0);
    vm::Type("\b\b20\r");
    vm::Run();
    EXPECT_EQ(Current(), 20);

    // An empty tune: only 0.
    EditWith({});
    Key(kAltG);
    Chars("g");
    vm::ClearTones();
    Chars("3\r");
    EXPECT_FALSE(vm::Tones().empty());
    EXPECT_EQ(Current(), 0);
    vm::Type("\b0\r");
    vm::Run();
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(StatusText(), "");
}

TEST_F(Editor, ExamineTellsTheGcdAndLengths) {
    struct Case {
        std::vector<MuzNote> tune;
        std::string line;
    };
    // The length is the total divided by the GCD: 300, 200 and 100 give 600 / 100 = 6. A note of
    // length 0 leaves the GCD as it was. Markers alone give a GCD of 0, where the division must be
    // avoided and the length is 0. Counting the marker's 7 in the fourth case would give a GCD of
    // 1 and a total of 307.
    const std::vector<Case> cases = {
        {{MakeNote(4, 1, 0, 300), MakeRest(200), MakeNote(4, 1, 0, 100)},
         "INFO for TUNEWEAVE:  GCD=100  length=6  total length=600"},
        {{MakeNote(4, 1, 0, 360), MakeNote(4, 1, 0, 240)},
         "INFO for TUNEWEAVE:  GCD=120  length=5  total length=600"},
        {{MakeMarkerEntry('1'), MakeMarkerEntry('2')},
         "INFO for TUNEWEAVE:  GCD=0  length=0  total length=0"},
        {{MakeNote(4, 1, 0, 300), MuzNote{'1', 0xF0, 7}},  // a marker's length plays no time
         "INFO for TUNEWEAVE:  GCD=300  length=1  total length=300"},
        {{MakeNote(4, 1, 0, 360), MakeNote(4, 1, 0, 0), MakeNote(4, 1, 0, 240)},
         "INFO for TUNEWEAVE:  GCD=120  length=5  total length=600"},
        {{}, "NO INFO for TUNEWEAVE: no tune is loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EditWith(c.tune);
        Key(kAltX);
        EXPECT_EQ(StatusText(), c.line);
        Chars(" ");
        EXPECT_EQ(StatusText(), "");
        EXPECT_EQ(Notes(), c.tune);
    }
}

}  // namespace
}  // namespace editor_test
