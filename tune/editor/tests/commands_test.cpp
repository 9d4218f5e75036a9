// The editor's single-note commands on the virtual PC: each key on a note,
// what the note becomes, what sounds, and what the grid shows.
#include <gtest/gtest.h>

#include "dosui/install_block.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/editor/tests/editor_support.h"

namespace editor_test {
namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;
using tune::MuzNote;

// One line of the table below: the note under the highlight, the keys typed on it, and what it
// must be afterwards.
struct NoteCase {
    const char* name;
    MuzNote before;
    std::string keys;
    MuzNote after;
};

// MakeNote takes octave, note 1 to 12, staccato and duration. The lengths come from a quarter of
// 360. Dotted and triplet round to nearest: 5 gives 7.5, so 8; 10 gives 6.67, so 7; and 50000
// would give 75000, so it is capped at 65535. Raise and flat carry into the octave between 12 and
// 1 but hold it within 0..8, while the octave keys stop at 1 and 9.
const std::vector<NoteCase> kNoteCases = {
    {"whole", MakeNote(4, 1, 0, 100), "w", MakeNote(4, 1, 0, 1440)},
    {"half", MakeNote(4, 1, 0, 100), "H", MakeNote(4, 1, 0, 720)},
    {"quarter", MakeNote(4, 1, 0, 100), "q", MakeNote(4, 1, 0, 360)},
    {"eighth", MakeNote(4, 1, 0, 100), "e", MakeNote(4, 1, 0, 180)},
    {"sixteenth", MakeNote(4, 1, 0, 100), "s", MakeNote(4, 1, 0, 90)},
    {"thirty-second", MakeNote(4, 1, 0, 100), "3", MakeNote(4, 1, 0, 45)},
    {"length of a rest", MakeRest(10), "h", MakeRest(720)},
    {"length of a marker", MakeMarkerEntry('4'), "q", MuzNote{'4', 0xF0, 360}},
    {"dotted 5 is 8", MakeNote(4, 1, 0, 5), ".", MakeNote(4, 1, 0, 8)},
    {"dotted twice", MakeNote(4, 1, 0, 360), "..", MakeNote(4, 1, 0, 810)},
    {"dotted keeps to 16 bits", MakeNote(4, 1, 0, 50000), ".", MakeNote(4, 1, 0, 65535)},
    {"triplet 10 is 7", MakeNote(4, 1, 0, 10), "t", MakeNote(4, 1, 0, 7)},
    {"triplet 1 is 1", MakeNote(4, 1, 0, 1), "T", MakeNote(4, 1, 0, 1)},
    {"raise", MakeNote(4, 1, 3, 100), "r", MakeNote(4, 2, 3, 100)},
    {"raise A# is B", MakeNote(4, 11, 0, 100), "r", MakeNote(4, 12, 0, 100)},
    {"raise B at 4", MakeNote(4, 12, 0, 100), "r", MakeNote(5, 1, 0, 100)},
    {"raise B at 8 stays at 8", MakeNote(8, 12, 0, 100), "R", MakeNote(8, 1, 0, 100)},
    {"flat C at 0 stays at 0", MakeNote(0, 1, 0, 100), "f", MakeNote(0, 12, 0, 100)},
    {"flat C at 3", MakeNote(3, 1, 2, 100), "f", MakeNote(2, 12, 2, 100)},
    {"flat C at 1 is B at 0", MakeNote(1, 1, 0, 100), "f", MakeNote(0, 12, 0, 100)},
    {"raise a rest", MakeRest(200), "r", MakeNote(5, 1, 0, 200)},
    {"flat a rest", MakeRest(200), "f", MakeNote(4, 12, 0, 200)},
    {"raise a marker does nothing", MakeMarkerEntry('2'), "r", MakeMarkerEntry('2')},
    {"octave up", MakeNote(4, 5, 0, 100), "u", MakeNote(5, 5, 0, 100)},
    {"octave up at 9 does nothing", MakeNote(9, 5, 0, 100), "u", MakeNote(9, 5, 0, 100)},
    {"octave down", MakeNote(4, 5, 0, 100), "d", MakeNote(3, 5, 0, 100)},
    {"octave down at 1 does nothing", MakeNote(1, 5, 0, 100), "D", MakeNote(1, 5, 0, 100)},
    {"octave up on a rest does nothing", MakeRest(100), "u", MakeRest(100)},
    {"more staccato", MakeNote(4, 5, 8, 100), "mm", MakeNote(4, 5, 9, 100)},
    {"less staccato", MakeNote(4, 5, 1, 100), "ll", MakeNote(4, 5, 0, 100)},
    {"staccato of a rest stays", MakeRest(100), "m", MakeRest(100)},
    {"less staccato of a rest with a digit stays", MuzNote{4, 0xD3, 100}, "l",
     MuzNote{4, 0xD3, 100}},
    {"rest", MakeNote(6, 7, 5, 300), "-", MakeRest(300)},
    {"rest of a marker does nothing", MakeMarkerEntry('1'), "-", MakeMarkerEntry('1')},
    {"rest of a rest leaves the tune saved", MakeRest(300), "-", MakeRest(300)},
    {"other keys do nothing", MakeNote(6, 7, 5, 300), "xz!", MakeNote(6, 7, 5, 300)},
};

TEST_F(Editor, CharacterKeysChangeTheCurrentNote) {
    for (const NoteCase& c : kNoteCases) {
        SCOPED_TRACE(c.name);
        // The second note is a witness: a command that reached past the current note would change
        // it.
        EditWith({c.before, MakeNote(2, 2, 2, 222)});
        Chars(c.keys);
        EXPECT_EQ(Notes(), (std::vector<MuzNote>{c.after, MakeNote(2, 2, 2, 222)}));
        // A change makes the tune unsaved; no change leaves it saved.
        EXPECT_EQ(tune::Tune().saved, c.after == c.before);
        // Advance mode is off here, so even the length keys leave the highlight where it is.
        EXPECT_EQ(HighlightCell(), 0);
    }
}

TEST_F(Editor, LengthsFollowTheQuarterNote) {
    struct Case {
        uint16_t quarter;
        char key;
        uint16_t duration;
    };
    // Halves and smaller parts drop the fraction: 361 / 2 is 180 and 361 / 8 is 45. The longer
    // lengths multiply the quarter itself, so 8191 gives a whole note of 32764.
    for (Case c : {Case{360, 'w', 1440}, Case{360, 's', 90}, Case{361, 'e', 180},
                   Case{361, '3', 45}, Case{361, 'h', 722}, Case{8191, 'w', 32764}}) {
        SCOPED_TRACE(std::to_string(c.quarter) + c.key);
        StartWith({MakeNote(4, 1, 0, 100)});
        tune::Tune().quarter_note_length = c.quarter;
        Key(kF1);
        Chars(std::string(1, c.key));
        EXPECT_EQ(Notes()[0].duration, c.duration);
    }
}

TEST_F(Editor, AtThePositionAfterTheLastNoteKeysDoNothing) {
    EditWith({MakeNote(4, 1, 0, 100)});
    Key(kRight);
    // The string runs through the length, pitch, octave, staccato, rest and adjust keys. There is
    // no entry at this position, so none of them may write one or clear the saved flag.
    Chars("whqes3.trfudml-a");
    EXPECT_EQ(Notes(), std::vector<MuzNote>{MakeNote(4, 1, 0, 100)});
    EXPECT_TRUE(tune::Tune().saved);
    EXPECT_EQ(Cell(1), "      |      ");
}

TEST_F(Editor, TheCellShowsTheChangedNote) {
    EditWith({MakeNote(4, 1, 0, 100)});
    // Two raises take C to D, m adds one step of staccato and u takes octave 4 to 5. The rest that
    // follows drops pitch and staccato but keeps the duration.
    Chars("rrmu");
    EXPECT_EQ(Cell(0), "D   5 |1  100");
    Chars("-");
    EXPECT_EQ(Cell(0), "Rest  |   100");
    EXPECT_EQ(HighlightCell(), 0);
    EditWith({MakeNote(4, 1, 8, 100)});
    Chars("m");
    EXPECT_EQ(Cell(0), "C   4 |9  100");
    // The low half of the second byte is the staccato and the high half the note. The octave key
    // leaves that byte alone, and the cell has room for one digit, so 10 shows as 0.
    EditWith({MuzNote{4, 0x1A, 100}});  // a staccato of 10, from a file: its last digit
    Chars("u");
    EXPECT_EQ(Cell(0), "C   5 |0  100");
}

TEST_F(Editor, AdvanceModeLengthKeysMoveOnAndDotFinishesTheNoteBefore) {
    EditWith({MakeNote(4, 1, 0, 100), MakeNote(4, 3, 0, 100), MakeNote(4, 5, 0, 100)});
    Key(pc::kScanV);  // Alt-V
    EXPECT_EQ(Text(2, 77, 2), "\xCD\x10");
    Chars("q");
    EXPECT_EQ(Current(), 1);
    // The length key has already moved on, yet the dot belongs to the note it was typed for: note
    // 0 goes from 360 to 540 and note 1 keeps its 100. This holds for one dot after the length
    // key, as the next one shows.
    Chars(".");
    EXPECT_EQ(Notes()[0].duration, 540);
    EXPECT_EQ(Notes()[1].duration, 100);
    EXPECT_EQ(Cell(0), "C   4 |0  540");
    Chars(".");  // no length key before it now: the current note
    EXPECT_EQ(Notes()[0].duration, 540);
    EXPECT_EQ(Notes()[1].duration, 150);
    // e sets note 1 to 180 and moves to note 2; t then goes back to note 1 and makes it 180 * 2 /
    // 3 = 120. The triplet key follows the same rule as the dot.
    Chars("et");  // eighth on note 1, triplet of it from note 2
    EXPECT_EQ(Notes()[1].duration, 120);
    EXPECT_EQ(Notes()[2].duration, 100);
    EXPECT_EQ(Current(), 2);
    Key(pc::kScanV);
    EXPECT_EQ(Text(2, 77, 2), "  ");
    Chars("q");
    EXPECT_EQ(Current(), 2);
}

// The mode outlasts the editor: back from the piano its arrow shows again.
TEST_F(Editor, AdvanceModeArrowShowsAgainOnReturn) {
    EditWith({MakeNote(4, 1, 0, 100), MakeNote(4, 3, 0, 100)});
    Key(pc::kScanV);
    Esc();
    Key(kF1);
    EXPECT_EQ(Text(2, 77, 2), "\xCD\x10");
    // The arrow alone could be a leftover on the screen. That q also moves on shows that the mode
    // itself is still set.
    Chars("q");
    EXPECT_EQ(Current(), 1);
}

TEST_F(Editor, AdvanceModeDotAfterALengthKeyOnTheLastNoteActsOnIt) {
    EditWith({MakeNote(4, 1, 0, 100)});
    Key(pc::kScanV);
    // The dot is typed where there is no note, a place where it would otherwise do nothing. The
    // length key just before it makes it act on note 0: 720 becomes 1080.
    Chars("h.");  // h moves to the position after the last note
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Notes()[0].duration, 1080);
}

TEST_F(Editor, RaiseAndOctavePlayTheNewPitchFor30Ms) {
    EditWith({MakeNote(3, 10, 4, 500)});  // A at octave 3: 440 Hz
    vm::ClearTones();
    const uint64_t t0 = vm::NowMs();
    Chars("r");
    const auto& tones = vm::Tones();
    // A sounded note is recorded as two tones, the pitch and then 0 Hz for silence, so their
    // distance in time is how long it sounded. The note's own 500 plays no part in it.
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].hz, 466u);  // A#3
    EXPECT_EQ(tones[1].hz, 0u);
    EXPECT_EQ(tones[1].at_ms - tones[0].at_ms, 30u);
    EXPECT_GE(tones[0].at_ms, t0);
    vm::ClearTones();
    Chars("u");
    ASSERT_EQ(vm::Tones().size(), 2u);
    // The octave key doubles the raised pitch: A# goes from 466 to 932 Hz.
    EXPECT_EQ(vm::Tones()[0].hz, 932u);
    vm::ClearTones();
    Chars("m");  // staccato: silent
    EXPECT_TRUE(vm::Tones().empty());
}

TEST_F(Editor, AdjustEntersTheDurationInTheCell) {
    EditWith({MakeNote(4, 1, 0, 100), MakeNote(4, 2, 0, 200)});
    Chars("a");
    EXPECT_EQ(StatusText(), "Enter a value from 1 to 8191");
    Chars("9000\r");  // out of range: refused, the entry stays
    EXPECT_EQ(Notes()[0].duration, 100);
    // The refused 9000 is still in the entry, so four backspaces clear it before the new value is
    // typed. The prompt's range is stricter than the 16 bits a duration can hold.
    vm::Type(std::string(4, '\b') + "1234\r");
    vm::Run();
    EXPECT_EQ(Notes()[0].duration, 1234);
    EXPECT_FALSE(tune::Tune().saved);
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(Cell(0), "C   4 |0 1234");
    EXPECT_EQ(HighlightCell(), 0);

    // The flag is set back by hand, so that the abandoned entry below can be seen not to clear it.
    tune::Tune().saved = true;
    Key(kRight);
    Chars("a77");
    // Esc here ends the entry, not the editor: the typed 77 is dropped and the cell shows the old
    // 200 again.
    Esc();
    EXPECT_EQ(Notes()[1].duration, 200);
    EXPECT_TRUE(tune::Tune().saved);
    EXPECT_EQ(Cell(1), "C#  4 |0  200");
}

TEST_F(Editor, AdjustRefusesTheFirstValuePastEitherEnd) {
    struct Case {
        std::string refused, taken;
    };
    // The range 1 to 8191 is tested at both ends, with the nearest value outside and the end
    // itself.
    for (const Case& c : {Case{"0", "1"}, Case{"8192", "8191"}}) {
        SCOPED_TRACE(c.refused);
        EditWith({MakeNote(4, 1, 0, 100)});
        vm::ClearTones();
        Chars("a" + c.refused + "\r");
        EXPECT_FALSE(vm::Tones().empty());  // the entry's beep
        EXPECT_EQ(Notes()[0].duration, 100);
        EXPECT_EQ(StatusText(), "Enter a value from 1 to 8191");
        // Four backspaces are enough for the longer refused value, 8192; for the single 0 the
        // extra ones change nothing.
        vm::Type(std::string(4, '\b') + c.taken + "\r");
        vm::Run();
        EXPECT_EQ(Notes()[0].duration, std::stoi(c.taken));
        EXPECT_EQ(StatusText(), "");
    }
}

TEST_F(Editor, AdjustLeavesAMarkerEntryAlone) {
    StartWith({MakeMarkerEntry('3')});
    tune::Tune().markers.pos[3] = 0;
    Key(kF1);
    Chars("a");
    EXPECT_EQ(StatusText(), "");
    // No entry has opened, so these keys arrive as ordinary commands and must have no effect
    // either.
    Chars("5\r");
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeMarkerEntry('3')}));
    EXPECT_EQ(Cell(0), "MARKER|  3   ");
    EXPECT_TRUE(tune::Tune().saved);
}

TEST_F(Editor, DeleteOnAndBeforeAMarkerKeepsTheTableInStep) {
    StartWith(
        {MakeNote(4, 1, 0, 10), MakeMarkerEntry('3'), MakeNote(4, 2, 0, 20), MakeMarkerEntry('6')});
    tune::Tune().markers.pos[3] = 1;
    tune::Tune().markers.pos[6] = 3;
    Key(kF1);
    Key(kRight);
    Key(kDel);  // on marker 3
    // Deleting a marker's entry frees its digit, and the markers behind it move down by one, here
    // marker 6 from 3 to 2.
    EXPECT_EQ(tune::Tune().markers.pos[3], tune::kMarkerUnset);
    EXPECT_EQ(tune::Tune().markers.pos[6], 2);
    Key(kHome);
    Key(kDel);  // before marker 6
    EXPECT_EQ(tune::Tune().markers.pos[6], 1);
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 2, 0, 20), MakeMarkerEntry('6')}));
    EXPECT_EQ(Cell(1), "MARKER|  6   ");
    // The tune has shrunk, so the cell its last entry has left must be blanked.
    EXPECT_EQ(Cell(2), "      |      ");
    EXPECT_FALSE(tune::Tune().saved);
}

TEST_F(Editor, DeleteOnAnEmptyTuneDoesNothing) {
    EditWith({});
    Key(kDel);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(tune::Tune().saved);
}

TEST_F(Editor, DeletingTheLastNoteOfAFullScreenRedraws) {
    EditWith(DistinctRun(61));
    Key(kPgDn);
    EXPECT_EQ(Current(), 60);
    // Note 60 was the sole note on the second page. After the delete the highlight stays at 60,
    // now the position after the last note, and the page has to show it on an empty cell 0.
    Key(kDel);
    EXPECT_EQ(tune::Tune().NoteCount, 60);
    EXPECT_EQ(Cell(0), "      |      ");
    EXPECT_EQ(HighlightCell(), 0);
}

TEST_F(Editor, InsertAtTheBlockBeginPutsTheRestInsideTheBlock) {
    StartWith(DistinctRun(6));
    tune::Tune().block_begin = 2;
    tune::Tune().block_end = 3;
    tune::Tune().block_shown = true;
    tune::Tune().markers.pos[4] = 5;
    tune::EntryAt(5) = MakeMarkerEntry('4');
    Key(kF1);
    Key(kRight);
    Key(kRight);
    Key(kIns);
    // The rest goes in at the begin, which stays at 2, while the end moves up to 4, so the block
    // grows by the rest. The marker at 5 moves to 6. The new rest has the length of a quarter,
    // 360.
    EXPECT_EQ(tune::Tune().block_begin, 2);
    EXPECT_EQ(tune::Tune().block_end, 4);
    EXPECT_EQ(tune::Tune().markers.pos[4], 6);
    EXPECT_EQ(Notes()[2], MakeRest(360));
    EXPECT_EQ(Cell(2), "Rest  |   360");
    EXPECT_EQ(Cell(6), "MARKER|  4   ");
    EXPECT_EQ(HighlightCell(), 2);
    EXPECT_EQ(CellAttr(4, 0), kHighlight);  // the block's last note moved up
    EXPECT_EQ(CellAttr(5, 0), kNormal);
    EXPECT_FALSE(tune::Tune().saved);
}

TEST_F(Editor, PlayWithTheBlockShownStartsAtItsBegin) {
    StartWith({MakeNote(3, 1, 0, 100), MakeNote(3, 3, 0, 100), MakeNote(3, 5, 0, 100),
               MakeNote(3, 6, 0, 100), MakeNote(3, 8, 0, 100)});
    tune::Tune().block_begin = 1;
    tune::Tune().block_end = 2;
    tune::Tune().block_shown = true;
    Key(kF1);
    Key(kCtrlEnd);  // the highlight after the tune
    vm::ClearTones();
    Key(kF10);
    std::vector<uint32_t> heard;
    // The 0 Hz entries are the silences between notes; leaving them out gives the pitches in the
    // order they were played.
    for (const vm::Tone& t : vm::Tones())
        if (t.hz != 0) heard.push_back(t.hz);
    EXPECT_EQ(heard, (std::vector<uint32_t>{294, 330}));  // D3 and E3: the block only
    // The highlight began after the tune and ends on the block's last note, so with a shown block
    // its position decides neither where playing starts nor where it stops.
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(HighlightCell(), 2);
}

TEST_F(Editor, PlayFromTheLastNotePlaysIt) {
    EditWith({MakeNote(3, 1, 0, 100), MakeNote(3, 3, 0, 100)});
    Key(kRight);
    vm::ClearTones();
    Key(kF10);
    std::vector<uint32_t> heard;
    for (const vm::Tone& t : vm::Tones())
        if (t.hz != 0) heard.push_back(t.hz);
    // With no block shown, playing starts at the highlight and includes the note under it, even
    // when that is the last one.
    EXPECT_EQ(heard, std::vector<uint32_t>{294});
}

TEST_F(Editor, PlayWholeTuneFromTheHighlightAndAKeyStopsIt) {
    EditWith({MakeNote(3, 1, 0, 100), MakeNote(3, 3, 0, 100), MakeNote(3, 5, 0, 1000),
              MakeNote(3, 6, 0, 100)});
    Key(kRight);
    vm::ClearTones();
    // The keys are sent one at a time with a wait between them, so that the space arrives while
    // the tune is playing. D takes the first 100 ms and E the next 1000, so at 350 ms E is
    // sounding and F is not reached.
    vm::Keystroke(0, 25);  // Alt-P
    vm::Wait(350);         // into the third note
    vm::Keystroke(' ', kScanSpace);
    vm::Run();
    std::vector<uint32_t> heard;
    for (const vm::Tone& t : vm::Tones())
        if (t.hz != 0) heard.push_back(t.hz);
    EXPECT_EQ(heard, (std::vector<uint32_t>{294, 330}));
    // The highlight stops on the interrupted note, not on the one after it.
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(Notes().size(), 4u);  // the space was discarded, not a command
}

TEST_F(Editor, NotePlaySoundsTheNoteAndMovesOn) {
    EditWith({MakeNote(3, 10, 0, 250), MakeNote(3, 1, 0, 100)});
    vm::ClearTones();
    Key(kF9);
    ASSERT_EQ(vm::Tones().size(), 2u);
    EXPECT_EQ(vm::Tones()[0].hz, 440u);
    // A duration counts in milliseconds, and with a staccato of 0 the note sounds for its full
    // length, 250.
    EXPECT_EQ(vm::Tones()[1].at_ms - vm::Tones()[0].at_ms, 250u);
    EXPECT_EQ(Current(), 1);
    Key(pc::kScanN);  // Alt-N
    Key(pc::kScanN);  // after the last note: nothing to play, nothing to move to
    EXPECT_EQ(Current(), 2);
}

TEST_F(Editor, EscGoesBackToThePianoWithItsOctave) {
    EditWith({MakeNote(3, 10, 0, 250)});
    tune::Tune().current_octave = 5;
    Esc();
    // The digit comes from current_octave, not from the octave of the note just edited, which is
    // 3.
    EXPECT_EQ(vm::CharAt(7, 67), '5');
    EXPECT_EQ(vm::AttrAt(7, 67), kNormal);
    EXPECT_NE(Cell(0), "A   3 |0  250");  // the main screen is back
    Key(kF1);                             // and the editor again, from the first note
    EXPECT_EQ(Cell(0), "A   3 |0  250");
    EXPECT_EQ(HighlightCell(), 0);
}

TEST_F(Editor, ChangedTuneIsOfferedForSavingAtTheEnd) {
    EditWith({MakeNote(3, 10, 0, 250)});
    // The eighth changes the duration from 250 to 180, which is enough to make the tune unsaved.
    Chars("e");  // a length key only
    Esc();
    Key(kEnd);
    EXPECT_EQ(StatusText().substr(0, 12), "Really quit?");
    // Enter accepts quitting. Since the tune has changed, the program then asks about saving
    // before it ends.
    vm::Tap(kScanEnter);
    vm::Run();
    EXPECT_EQ(StatusText().substr(0, 18), "Save current tune?");
}

}  // namespace
}  // namespace editor_test
