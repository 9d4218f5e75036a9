// The whole-tune transforms on the virtual PC, through their keys and
// questions: what each does to the notes of the command range.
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

// Extended key codes of the Alt commands, handed to Key; the answers to a command's questions go
// separately through Chars.
enum : uint8_t {
    kAltQ = 16,
    kAltT = 20,
    kAltK = 37,
    kAltO = 24,
    kAltS = 31,
    kAltI = 23,
    kAltL = 38,
    kAltJ = 36,
    kAltZ = 44
};

// One run of one command: the tune it starts from, the command's key, what is typed at its
// questions and the whole tune expected afterwards. The loop below sets up the tune anew for each
// row, so rows may be added or reordered freely.
struct TransformCase {
    const char* name;
    std::vector<MuzNote> before;
    uint8_t key;
    // Number questions need Enter, and Enter with no digits takes the default, as in "u\r" for one
    // half-tone. The staccato and octave questions read a single digit, so their answers end
    // without Enter.
    std::string answers;
    // Compared entry for entry, so a row also fails when an entry is left over or missing, or when
    // a marker gained time.
    std::vector<MuzNote> after;
};

// The less obvious numbers come from the limits. Faster by 50 makes a rest of 15 into 8, which is
// lifted to the shortest length, 10; slower by 100 makes 6000 into 12000, cut to 9999. Rounding
// 65535 to 400 gives 65600, too much for 16 bits, so 65200 is expected. Transposing B9 up wraps
// the pitch to 1 but leaves the octave at 9, and C0 down wraps to 12 and stays in octave 0.
const std::vector<TransformCase> kTransforms = {
    {"transpose A4 up 3", {MakeNote(4, 10, 2, 100)}, kAltK, "u3\r", {MakeNote(5, 1, 2, 100)}},
    {"transpose C1 down 1", {MakeNote(1, 1, 0, 100)}, kAltK, "d1\r", {MakeNote(0, 12, 0, 100)}},
    {"transpose C4 down 11 is C#3",
     {MakeNote(4, 1, 0, 100)},
     kAltK,
     "d11\r",
     {MakeNote(3, 2, 0, 100)}},
    {"transpose A4 up 2 is B4",
     {MakeNote(4, 10, 2, 100)},
     kAltK,
     "u2\r",
     {MakeNote(4, 12, 2, 100)}},
    {"transpose B9 up 1", {MakeNote(9, 12, 0, 100)}, kAltK, "u\r", {MakeNote(9, 1, 0, 100)}},
    {"transpose C0 down 1 stays at 0",
     {MakeNote(0, 1, 0, 100)},
     kAltK,
     "d1\r",
     {MakeNote(0, 12, 0, 100)}},
    {"transpose keeps an entry of pitch 0",
     {MuzNote{4, 0x03, 100}},
     kAltK,
     "u3\r",
     {MuzNote{4, 0x03, 100}}},
    {"transpose keeps rests and markers",
     {MakeRest(100), MakeMarkerEntry('2'), MakeNote(4, 5, 0, 10)},
     kAltK,
     "d11\r",
     {MakeRest(100), MakeMarkerEntry('2'), MakeNote(3, 6, 0, 10)}},
    {"faster 50",
     {MakeNote(4, 1, 0, 360), MakeRest(15), MakeMarkerEntry('1')},
     kAltT,
     "f\r",
     {MakeNote(4, 1, 0, 180), MakeRest(10), MakeMarkerEntry('1')}},
    {"slower 100",
     {MakeNote(4, 1, 0, 6000), MakeNote(4, 1, 0, 360)},
     kAltT,
     "s\r",
     {MakeNote(4, 1, 0, 9999), MakeNote(4, 1, 0, 720)}},
    {"faster 25", {MakeNote(4, 1, 0, 360)}, kAltT, "f25\r", {MakeNote(4, 1, 0, 270)}},
    {"slower 10", {MakeNote(4, 1, 0, 360)}, kAltT, "s10\r", {MakeNote(4, 1, 0, 396)}},
    {"more staccato 9",
     {MakeNote(4, 1, 3, 100), MakeRest(100)},
     kAltS,
     "m9",
     {MakeNote(4, 1, 9, 100), MakeRest(100)}},
    {"less staccato 9", {MakeNote(4, 1, 3, 100)}, kAltS, "l9", {MakeNote(4, 1, 0, 100)}},
    {"octave down 8",
     {MakeNote(3, 1, 0, 100), MakeRest(50)},
     kAltO,
     "d8",
     {MakeNote(1, 1, 0, 100), MakeRest(50)}},
    {"octave up 8", {MakeNote(3, 1, 0, 100)}, kAltO, "u8", {MakeNote(9, 1, 0, 100)}},
    {"round off to 100",
     {MakeNote(4, 1, 0, 149), MakeNote(4, 1, 0, 150), MakeRest(49), MakeMarkerEntry('4')},
     kAltL,
     "100\r",
     {MakeNote(4, 1, 0, 100), MakeNote(4, 1, 0, 200), MakeRest(0), MakeMarkerEntry('4')}},
    {"round off near the top does not wrap",
     {MakeNote(4, 1, 0, 65535)},
     kAltL,
     "400\r",
     {MakeNote(4, 1, 0, 65200)}},
    {"identicalize",
     {MakeNote(4, 1, 0, 149), MakeRest(7), MakeMarkerEntry('4')},
     kAltI,
     "\r",
     {MakeNote(4, 1, 0, 360), MakeRest(360), MakeMarkerEntry('4')}},
    {"zap rests",
     {MakeNote(4, 1, 0, 100), MakeRest(50), MakeRest(25), MakeNote(4, 3, 0, 200)},
     kAltZ,
     "y",
     {MakeNote(4, 1, 0, 175), MakeNote(4, 3, 0, 200)}},
    {"zap keeps leading rests",
     {MakeRest(50), MakeRest(30), MakeNote(4, 1, 0, 10), MakeRest(5)},
     kAltZ,
     "\r",
     {MakeRest(50), MakeRest(30), MakeNote(4, 1, 0, 15)}},
    {"zap gives the time past a marker to the note before it",
     {MakeNote(4, 1, 0, 10), MakeMarkerEntry('3'), MakeRest(40), MakeMarkerEntry('4'), MakeRest(2)},
     kAltZ,
     "y",
     {MakeNote(4, 1, 0, 52), MakeMarkerEntry('3'), MakeMarkerEntry('4')}},
    {"zap after a marker at the tune's start keeps the rest",
     {MakeMarkerEntry('1'), MakeRest(40), MakeRest(5), MakeNote(4, 1, 0, 10), MakeRest(3)},
     kAltZ,
     "y",
     {MakeMarkerEntry('1'), MakeRest(45), MakeNote(4, 1, 0, 13)}},
    {"zap keeps a sum at 65535",
     {MakeNote(4, 1, 0, 40000), MakeRest(40000)},
     kAltZ,
     "y",
     {MakeNote(4, 1, 0, 65535)}},
    {"join identical",
     {MakeNote(4, 1, 3, 100), MakeNote(4, 1, 5, 50), MakeNote(5, 1, 0, 10)},
     kAltJ,
     "y",
     {MakeNote(4, 1, 0, 150), MakeNote(5, 1, 0, 10)}},
    {"join keeps an odd last entry",
     {MakeNote(4, 1, 0, 100), MuzNote{0, 0x00, 50}},
     kAltJ,
     "y",
     {MakeNote(4, 1, 0, 100), MuzNote{0, 0x00, 50}}},
    {"join keeps a sum at 65535",
     {MakeNote(4, 1, 0, 40000), MakeNote(4, 1, 0, 40000)},
     kAltJ,
     "y",
     {MakeNote(4, 1, 0, 65535)}},
};

TEST_F(Editor, WholeTuneTransformsChangeTheTune) {
    for (const TransformCase& c : kTransforms) {
        SCOPED_TRACE(c.name);
        EditWith(c.before);
        Key(c.key);
        Chars(c.answers);
        EXPECT_EQ(Notes(), c.after);
        // Expected even of rows whose notes come out as they went in, such as the entry of pitch
        // 0: carrying out the command is enough to make the tune count as changed.
        EXPECT_FALSE(tune::Tune().saved);
        EXPECT_EQ(StatusText(), "");
    }
}

// Esc at the first question and at the number or digit that follows.
TEST_F(Editor, EscAtEveryQuestionChangesNothing) {
    // The two neighbouring rests give both the zap and the join something to do, so a "n" that was
    // taken for a yes would show up in the notes.
    const std::vector<MuzNote> tune = {MakeNote(4, 1, 3, 149), MakeRest(50), MakeRest(20),
                                       MakeNote(4, 1, 3, 149)};
    struct Case {
        uint8_t key;
        std::string answers;
    };
    // The strings stop at different depths: "\x1b" leaves the first question, "u\x1b" the number
    // after it, and "s5\x1b" a number already begun. The zap and the join are refused with "n"
    // instead.
    for (const Case& c :
         {Case{kAltK, "\x1b"}, Case{kAltK, "u\x1b"}, Case{kAltT, "\x1b"}, Case{kAltT, "s5\x1b"},
          Case{kAltS, "\x1b"}, Case{kAltS, "m\x1b"}, Case{kAltO, "\x1b"}, Case{kAltO, "d\x1b"},
          Case{kAltI, "3\x1b"}, Case{kAltL, "\x1b"}, Case{kAltQ, "99\x1b"}, Case{kAltZ, "n"},
          Case{kAltJ, "n"}}) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.answers);
        EditWith(tune);
        Key(c.key);
        Chars(c.answers);
        EXPECT_EQ(Notes(), tune);
        EXPECT_TRUE(tune::Tune().saved);
        // Matters most for Alt-Q with "99\x1b": the command hands the tune's own field to the
        // number entry, and 99 lies within its range, so a value stored before Enter would be
        // caught here.
        EXPECT_EQ(tune::Tune().quarter_note_length, 360);
        EXPECT_EQ(StatusText(), "");
    }
}

// Each question is left or answered before the next command key is sent, or that key would be read
// as an answer.
TEST_F(Editor, TransformsAskWithTheirOwnPrompts) {
    EditWith({MakeNote(4, 1, 0, 100)});
    Key(kAltK);
    EXPECT_EQ(StatusText(), "Pitch [U]p or [D]own?");
    Chars("d");
    // The 1 at the end is the default already in the number field, not part of the prompt; the 50
    // of the tempo question below is the same.
    EXPECT_EQ(StatusText(), "Down by how many half-tones (1 to 11) ?1");
    Chars("\x1b");
    Key(kAltT);
    Chars("f");
    EXPECT_EQ(StatusText(), "Shorter by what percent? (1..50):50");
    Chars("\x1b");
    Key(kAltO);
    Chars("u");
    EXPECT_EQ(StatusText(), "Up by how many octaves? (1-8)");
    Key(pc::kKeyCtrlPgUp);  // Ctrl-PgUp, a scan code past 127, at the digit: ignored
    EXPECT_EQ(StatusText(), "Up by how many octaves? (1-8)");
    Chars("3");
    // The digit still counts after the ignored key: octave 4 and 3 more make 7.
    EXPECT_EQ(Notes()[0].octave, 7);
    Key(kAltZ);
    EXPECT_EQ(StatusText(), "Are you sure you want to strip out rests? [Y]");
    Chars("n");
}

TEST_F(Editor, IdenticalizeShowsTheQuarterNoteAndRefusesItAbove500) {
    StartWith({MakeNote(4, 1, 0, 100), MakeRest(20)});
    // A length that Alt-Q accepts, since its range is 64 to 8191, but that this question refuses,
    // since its own ends at 500. The default offered can therefore be one that Enter alone does
    // not get past.
    tune::Tune().quarter_note_length = 600;
    Key(kF1);
    Key(kAltI);
    EXPECT_NE(StatusText().find("Length for ALL notes:600"), std::string::npos) << StatusText();
    Chars("\r");
    EXPECT_EQ(Notes()[0].duration, 100);  // refused: still asking
    Chars("x");                           // the refusal's key
    // The refused 600 is still in the field, so three backspaces remove it before the new number.
    vm::Type(std::string(3, '\b') + "250\r");
    vm::Run();
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 250), MakeRest(250)}));
}

// Each number question refuses the first value past either end of its range
// and takes the one at the end.
TEST_F(Editor, NumberQuestionsRefuseTheFirstValuePastTheirRange) {
    struct Case {
        uint8_t key;
        std::string choice;
        std::string refused, taken;
        // Commands that leave a value alone still state it: 365 for the note, 360 for the quarter
        // note.
        uint16_t duration, quarter;  // after the taken value
        uint8_t octave = 4, pitch = 10;
    };
    // The results follow from a note of pitch 10, octave 4 and length 365. Up 11 makes 21, which
    // wraps to pitch 9 in octave 5. Faster by 50 gives 182.5, rounded up to 183; faster by 1 gives
    // 361.35, so 361, and slower by 1 gives 368.65, so 369. To the nearest 10 the length becomes
    // 370, and to the nearest 500 it becomes 500.
    const std::vector<Case> cases = {
        {kAltK, "u", "12", "11", 365, 360, 5, 9}, {kAltK, "d", "0", "1", 365, 360, 4, 9},
        {kAltT, "f", "51", "50", 183, 360},       {kAltT, "f", "0", "1", 361, 360},
        {kAltT, "s", "101", "100", 730, 360},     {kAltT, "s", "0", "1", 369, 360},
        {kAltI, "", "9", "10", 10, 360},          {kAltI, "", "501", "500", 500, 360},
        {kAltL, "", "9", "10", 370, 360},         {kAltL, "", "501", "500", 500, 360},
        {kAltQ, "", "63", "64", 365, 64},         {kAltQ, "", "8192", "8191", 365, 8191},
    };
    const MuzNote note = MakeNote(4, 10, 2, 365);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + c.choice + " " + c.refused);
        EditWith({note});
        Key(c.key);
        Chars(c.choice + c.refused + "\r");
        EXPECT_NE(StatusText().find("Invalid number. Press any key..."), std::string::npos)
            << StatusText();
        // Nothing may have changed while the refusal is on the screen; the value is applied after
        // a number in range is entered.
        EXPECT_EQ(Notes(), std::vector<MuzNote>{note});
        EXPECT_EQ(tune::Tune().quarter_note_length, 360);
        Chars(" ");
        // Five backspaces empty the field whichever value was refused, the longest being the four
        // digits of 8192.
        vm::Type(std::string(5, '\b') + c.taken + "\r");
        vm::Run();
        EXPECT_EQ(Notes(), std::vector<MuzNote>{MakeNote(c.octave, c.pitch, 2, c.duration)});
        EXPECT_EQ(tune::Tune().quarter_note_length, c.quarter);
        EXPECT_EQ(StatusText(), "");
    }
}

// The transforms' number field holds 40 characters and takes no more.
TEST_F(Editor, NumberFieldTakesFortyCharacters) {
    struct Case {
        std::string typed;
        uint8_t pitch;
    };
    // Leading zeros fill the field without changing the number. With 38 of them both ones fit, and
    // 11 half-tones up turn pitch 10 into pitch 9 of the next octave. With 39 the last digit is
    // the 41st character and is dropped, leaving 1 and so pitch 11 in the same octave.
    for (const Case& c :
         {Case{std::string(38, '0') + "11", 9}, Case{std::string(39, '0') + "11", 11}}) {
        SCOPED_TRACE(c.typed.size());
        EditWith({MakeNote(4, 10, 0, 100)});
        Key(kAltK);
        Chars("u" + c.typed + "\r");
        EXPECT_EQ(Notes(), std::vector<MuzNote>{MakeNote(c.pitch == 9 ? 5 : 4, c.pitch, 0, 100)});
        EXPECT_EQ(StatusText(), "");
    }
}

TEST_F(Editor, QuarterNoteLengthIsWhatTheLengthKeysUse) {
    EditWith({MakeNote(4, 1, 0, 100)});
    Key(kAltQ);
    Chars("500\r");
    EXPECT_EQ(tune::Tune().quarter_note_length, 500);
    // Setting the quarter-note length alters no entry, so the tune still counts as saved.
    EXPECT_TRUE(tune::Tune().saved);
    Chars("h");
    // The h key gives twice the quarter-note length, here 2 x 500.
    EXPECT_EQ(Notes()[0].duration, 1000);
}

TEST_F(Editor, TransformsWithABlockShownChangeOnlyTheBlock) {
    StartWith({MakeNote(4, 1, 0, 100), MakeNote(4, 1, 0, 100), MakeNote(4, 1, 0, 100)});
    // Both ends of a block belong to it, so begin and end at 1 hold exactly the middle note.
    tune::Tune().block_begin = 1;
    tune::Tune().block_end = 1;
    tune::Tune().block_shown = true;
    Key(kF1);
    Key(kAltT);
    Chars("s\r");
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 100), MakeNote(4, 1, 0, 200),
                                             MakeNote(4, 1, 0, 100)}));
    // An empty block (its end marked before its begin, then shown): nothing changes.
    Key(kCtrlPgUp);
    Key(pc::kScanE);  // Alt-E
    Key(pc::kScanU);  // Alt-U
    ASSERT_TRUE(tune::Tune().block_shown);
    Key(kAltT);
    Chars("s\r");
    EXPECT_EQ(Notes()[0].duration, 100);
    EXPECT_EQ(Notes()[1].duration, 200);
}

// The highlight stays on its note: on a merged note it goes to the note it
// went into, after merges it moves down with its note.
TEST_F(Editor, JoinKeepsTheHighlightOnItsNote) {
    const MuzNote c = MakeNote(4, 1, 0, 10), d = MakeNote(4, 3, 0, 20), e = MakeNote(4, 5, 0, 30);
    struct Case {
        int from, to;
    };
    // The three equal notes become one at index 0, removing entries 1 and 2. A highlight on either
    // goes to 0, while those on 3 and 4 move down by two. The last case starts at 5, the place
    // after the last note, and must end at 3, again just after it.
    for (const Case& k : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 2}, Case{5, 3}}) {
        SCOPED_TRACE(k.from);
        EditWith({c, c, c, d, e});
        for (int i = 0; i < k.from; ++i) Key(kRight);
        Key(kAltJ);
        Chars("y");
        EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 30), d, e}));
        EXPECT_EQ(Current(), k.to);
        // The index in the tune and the cell lit in the grid are kept separately, so both are
        // checked.
        EXPECT_EQ(HighlightCell(), k.to);
    }
}

// One note has no neighbour to merge with: nothing is asked, the key after
// is a command of its own.
TEST_F(Editor, JoinOfOneNoteAsksNothing) {
    // The notes are equal in pitch and octave, so without a block the join has a pair and asks.
    EditWith({MakeNote(4, 1, 0, 10), MakeNote(4, 1, 0, 20)});
    Key(kAltJ);
    EXPECT_EQ(StatusText(), "Merge identical adjacent notes? [Y]");
    Chars("n");
    Key(kF7);
    Key(kF8);  // a block of the first note alone
    Key(kAltJ);
    EXPECT_EQ(StatusText(), "");
    // Had a question been open, it would have taken this key; instead the first note gets twice
    // the quarter note, 720.
    Chars("h");
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 720), MakeNote(4, 1, 0, 20)}));
}

// The highlight ends on the last entry the zap looked at, even in a block
// of one note where nothing goes.
TEST_F(Editor, ZapLeavesTheHighlightOnTheLastEntryLookedAt) {
    const std::vector<MuzNote> tune = {MakeNote(4, 1, 0, 10), MakeRest(5), MakeNote(4, 2, 0, 10),
                                       MakeRest(7)};
    StartWith(tune);
    // The block holds just the note at index 2. The rest after it lies outside and keeps its 7, so
    // no entry is removed, yet the highlight must still be moved to 2.
    tune::Tune().block_begin = 2;
    tune::Tune().block_end = 2;
    tune::Tune().block_shown = true;
    Key(kF1);
    Key(kAltZ);
    Chars("y");
    EXPECT_EQ(Notes(), tune);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(HighlightCell(), 2);
}

TEST_F(Editor, ZapInABlockStopsAtItsEnd) {
    StartWith({MakeNote(4, 1, 0, 10), MakeRest(5), MakeNote(4, 2, 0, 10), MakeRest(7),
               MakeNote(4, 3, 0, 10), MakeRest(9)});
    // The block covers the first two notes and the rest after each. Their lengths become 10 + 5
    // and 10 + 7, while the third note and its rest are moved down unchanged.
    tune::Tune().block_begin = 0;
    tune::Tune().block_end = 3;
    tune::Tune().block_shown = true;
    Key(kF1);
    Key(kAltZ);
    Chars("y");
    EXPECT_EQ(Notes(), (std::vector<MuzNote>{MakeNote(4, 1, 0, 15), MakeNote(4, 2, 0, 17),
                                             MakeNote(4, 3, 0, 10), MakeRest(9)}));
    // Entry 3, the old end, was itself removed along with entry 1, so the end drops by two to the
    // second note, now at index 1.
    EXPECT_EQ(tune::Tune().block_end, 1);
}

}  // namespace
}  // namespace editor_test
