// Harmony style on the virtual PC: the GCD and its screens, the divisor
// question, and outputs checked entry by entry.
#include <cstdio>

#include "merge_support.h"

namespace merge_test {
namespace {

// The test's own form of a right-aligned figure. The largest 64-bit value has 20 digits, so 24
// characters hold it with its end mark at the widths used here.
std::string Field(uint64_t value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
    return text;
}

class Harmony : public MergeTest {
   protected:
    // The vector counts from 0 and the file names from 1: the first list becomes V1.MUZ.
    void Voices(const std::vector<std::vector<MuzNote>>& voices) {
        for (std::size_t v = 0; v < voices.size(); ++v) WriteVoice(VoiceFile(v + 1), voices[v]);
    }
    // Up to the divisor question (or an error screen).
    void Merge(int voices) {
        Start(tune::HarmonyMerge);
        AnswerVoices(voices);
        Return();
    }
    void Finish() {
        AnyKey();
        ASSERT_TRUE(done_);
        ExpectTuneKept();
    }
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // for a prefix and leaves open which number is offered after it.
    static bool AskingDivisor() {
        return Status().rfind("Enter new divisor, <Return> to accept ", 0) == 0;
    }
};

// The GCD of 400 and 200 is 200, and two voices make slices of 100. Voice 1's note is written in
// turn 1, has 200 left and stays current; turn 2 writes it again and uses it up. Voice 2 moves to
// its next note each turn.
TEST_F(Harmony, ALongNoteAgainstTwoShortOnes) {
    Voices({{Note(1, 0, 400)}, {Note(2, 0, 200), Note(2, 1, 200)}});
    Merge(2);
    ASSERT_TRUE(AskingDivisor()) << Status();
    EXPECT_NE(vm::RowText(15).find("Greatest Common Divisor ="), std::string::npos);
    EXPECT_EQ(At(15, 32, 5), "  200");
    EXPECT_TRUE(InFigureColour(15, 32, 5));
    EXPECT_NE(Status().find("200"), std::string::npos);  // offered as the answer
    Return();
    EXPECT_EQ(Status(), "Successfully created \"V.MUZ\"");
    Finish();
    const Muz out = Output();
    EXPECT_EQ(out.header, MergedHeader(4));
    EXPECT_EQ(out.entries, (std::vector<MuzNote>{Note(1, 0, 100), Note(2, 0, 100), Note(1, 0, 100),
                                                 Note(2, 1, 100)}));
}

TEST_F(Harmony, TheGcdAgainstTheSmallestSlice) {
    struct Case {
        const char* what;
        std::vector<uint16_t> lengths;  // every voice plays these in turn
        int voices;
        uint16_t gcd;
        bool passes;
        const char* scanning = "V1.MUZ";  // the file the error comes in
    };
    const Case cases[] = {
        {"300 and 500 with 4 voices", {300, 500}, 4, 100, true},
        {"50 and 30 with 4 voices", {50, 30}, 4, 10, false},
        {"exactly 10 per voice", {60, 90}, 3, 30, true},
        {"one below 10 per voice", {29, 58}, 3, 29, false},
        {"the first note already too small", {30, 60}, 4, 30, false},
        {"a note of no length", {200, 0, 200}, 2, 0, false},
        {"no note in any voice", {}, 2, 0, false, "V2.MUZ"},  // after the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<MuzNote>> voices;
        for (int v = 1; v <= c.voices; ++v) {
            std::vector<MuzNote> e;
            for (std::size_t i = 0; i < c.lengths.size(); ++i)
                e.push_back(Note(v, static_cast<int>(i), c.lengths[i]));
            voices.push_back(e);
        }
        Voices(voices);
        vm::ClearTones();
        Merge(c.voices);
        if (c.passes) {
            ASSERT_TRUE(AskingDivisor()) << Status();
            EXPECT_EQ(At(15, 32, 5), Field(c.gcd, 5));
            Esc();
        } else {
            EXPECT_NE(vm::RowText(15).find("Greatest Common Divisor ERROR"), std::string::npos)
                << vm::ScreenText();
            EXPECT_EQ(At(15, 64, 5), Field(c.gcd, 5));
            EXPECT_EQ(At(20, 66, 1), std::to_string(c.voices));
            EXPECT_EQ(At(21, 10, 2), Field(static_cast<uint64_t>(c.voices) * 10, 2));
            EXPECT_TRUE(InFigureColour(15, 64, 5));
            EXPECT_TRUE(InFigureColour(20, 66, 1));
            EXPECT_TRUE(InFigureColour(21, 10, 2));
            EXPECT_EQ(At(20, 60, 5), "for a");
            EXPECT_EQ(Status(), std::string("NOW scanning file ") + c.scanning);
            EXPECT_FALSE(vm::Tones().empty());
            AnyKey();
        }
        ASSERT_TRUE(done_);
        EXPECT_EQ(dostest::ReadHostFile(Host("V.MUZ")), "");
        vm::Stop();
        std::remove(Host("V.MUZ").c_str());
    }
}

TEST_F(Harmony, UnequalTotalsShowEveryVoicesLength) {
    struct Case {
        std::vector<std::vector<MuzNote>> voices;
        uint64_t totals[3];
    };
    // GCD 200; the odd one out second, then first.
    const Case cases[] = {
        {{{Note(1, 0, 400)},
          {Note(2, 0, 200), Marker('4'), Note(2, 1, 200), Note(2, 2, 200)},
          {Note(3, 0, 200), Note(3, 1, 200)}},
         {400, 600, 400}},
        {{{Note(1, 0, 600)}, {Note(2, 0, 400)}, {Note(3, 0, 200), Note(3, 1, 200)}},
         {600, 400, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totals[0]);
        Voices(c.voices);
        Merge(3);
        EXPECT_NE(vm::RowText(15).find("Tune Length ERROR"), std::string::npos) << vm::ScreenText();
        for (int v = 1; v <= 3; ++v) {
            EXPECT_EQ(At(15 + v, 46, 1), std::to_string(v));
            EXPECT_EQ(At(15 + v, 65, 10), Field(c.totals[v - 1], 10));
            EXPECT_TRUE(InFigureColour(15 + v, 65, 10));
        }
        // Voice 4 is not in the merge: its row is empty, in the page's colour.
        EXPECT_EQ(At(19, 38, 38), std::string(38, ' ')) << vm::ScreenText();
        for (int col = 39; col < 76; ++col)
            EXPECT_EQ(vm::AttrAt(19, col), vm::AttrAt(19, 38)) << col;
        Finish();
        vm::Stop();
        std::remove(Host("V.MUZ").c_str());  // the empty file the name question made
    }
}

TEST_F(Harmony, TotalsCountFromTheFinalGcd) {
    // The GCD falls from 600 to 200 to 40 as the notes come: lengths counted
    // in the larger units are rescaled, so equal totals stay equal.
    Voices({{Note(1, 0, 600), Note(1, 1, 200), Note(1, 2, 40)}, {Note(2, 0, 40), Note(2, 1, 800)}});
    // Voice 1 counts 1 unit of 600, which becomes 3 of 200; the next note makes 4, which become 20
    // of 40, and the last note makes 21. Voice 2 has 1 and 20, also 21. Without the rescaling
    // voice 1 would end at 3 and be refused.
    Merge(2);
    ASSERT_TRUE(AskingDivisor()) << vm::ScreenText();
    EXPECT_EQ(At(15, 32, 5), "   40");
    Return();
    Finish();
    // 21 turns of 40 ms each, 20 ms per voice.
    const Muz out = Output();
    ASSERT_EQ(out.entries.size(), 42u);
    std::vector<MuzNote> want;
    // Turns each note lasts, its length divided by 40: 600, 200 and 40 give 15, 5 and 1, and 40
    // and 800 give 1 and 20.
    const int first[] = {15, 5, 1}, second[] = {1, 20};
    std::vector<int> v1, v2;
    // Repeats each note's number once per turn it sounds, so that v1[t] is the note voice 1 plays
    // in turn t.
    for (int n = 0; n < 3; ++n) v1.insert(v1.end(), static_cast<std::size_t>(first[n]), n);
    for (int n = 0; n < 2; ++n) v2.insert(v2.end(), static_cast<std::size_t>(second[n]), n);
    for (int t = 0; t < 21; ++t) {
        want.push_back(Note(1, v1[t], 20));
        want.push_back(Note(2, v2[t], 20));
    }
    EXPECT_EQ(out.entries, want);
}

TEST_F(Harmony, TheDivisorMustDivideTheGcd) {
    std::vector<std::vector<MuzNote>> voices;
    for (int v = 1; v <= 4; ++v) voices.push_back({Note(v, 0, 200), Note(v, 1, 400)});
    Voices(voices);
    Merge(4);
    ASSERT_TRUE(AskingDivisor());
    // 60 lies inside the range of 40 to 200, so it passes the range check and is refused only for
    // not being a factor. That refusal waits for a key before the question returns.
    Answer("60");
    EXPECT_EQ(Status(), "Sorry, 60 is not a factor of 200");
    AnyKey();
    ASSERT_TRUE(AskingDivisor()) << Status();
    // 50 among four voices is 12.5, rounded down to 12. The 200-unit note lasts 4 turns and the
    // 400-unit note 8.
    Answer("50");
    Finish();
    // 600 ms in turns of 50 ms: 12 turns of four 12 ms slices.
    const Muz out = Output();
    ASSERT_EQ(out.entries.size(), 48u);
    for (std::size_t i = 0; i < out.entries.size(); ++i) {
        const int v = static_cast<int>(i % 4) + 1, turn = static_cast<int>(i / 4);
        EXPECT_EQ(out.entries[i], Note(v, turn < 4 ? 0 : 1, 12)) << i;
    }
}

// A GCD of five figures takes a divisor of five: 20 s in turns of 10 s.
TEST_F(Harmony, ADivisorOfFiveFiguresIsTakenWhole) {
    Voices({{Note(1, 0, 20000)}, {Note(2, 0, 20000)}});
    Merge(2);
    ASSERT_TRUE(AskingDivisor());
    Answer("10000");
    Finish();
    EXPECT_EQ(Output().entries, (std::vector<MuzNote>{Note(1, 0, 5000), Note(2, 0, 5000),
                                                      Note(1, 0, 5000), Note(2, 0, 5000)}));
}

TEST_F(Harmony, ADivisorOutsideItsRangeIsAskedAgain) {
    // GCD 20 with two voices is also the smallest slice: the range has one
    // value, and 0 or 10 must not get through.
    Voices({{Note(1, 0, 20), Note(1, 1, 40)}, {Note(2, 0, 60)}});
    Merge(2);
    ASSERT_TRUE(AskingDivisor());
    // Two values below the range and one above it. Such a refusal only beeps, so the question must
    // be back at once, with no key in between.
    for (const char* typed : {"0", "10", "40"}) {
        SCOPED_TRACE(typed);
        Answer(typed);
        ASSERT_TRUE(AskingDivisor()) << Status();
        ASSERT_FALSE(done_);
    }
    // The question starts from the GCD each time, so after the refusals Return still accepts 20,
    // and the slices are 10.
    Return();
    Finish();
    const Muz out = Output();
    EXPECT_EQ(out.entries, (std::vector<MuzNote>{Note(1, 0, 10), Note(2, 0, 10), Note(1, 1, 10),
                                                 Note(2, 0, 10), Note(1, 1, 10), Note(2, 0, 10)}));
}

TEST_F(Harmony, MarkerEntriesAddNothingAndLongVoicesCrossChunks) {
    // Voice 1: 600 notes of 400 ms; voice 2: 1200 of 200 ms, every tenth
    // followed by a marker entry, and markers trailing at the end.
    std::vector<MuzNote> v1 = Notes(1, 600, 400), v2;
    for (int i = 0; i < 1200; ++i) {
        v2.push_back(Note(2, i, 200));
        // The remainder is 9 whenever this runs, so each of these 120 markers is a '9'. With the
        // two at the end voice 2 has 1322 entries, two full chunks and 298 more, while voice 1 has
        // one full chunk and 88.
        if (i % 10 == 9) v2.push_back(Marker(static_cast<char>('0' + i % 10)));
    }
    v2.push_back(Marker('8'));
    v2.push_back(Marker('9'));
    Voices({v1, v2});
    Merge(2);
    ASSERT_TRUE(AskingDivisor());
    Return();
    Finish();
    const Muz out = Output();
    ASSERT_EQ(out.entries.size(), 2400u);
    EXPECT_EQ(out.count, 2400);
    for (int t = 0; t < 1200; ++t) {
        // A note of voice 1 lasts two turns of 200 and one of voice 2 a single turn, so turn 1023
        // holds note 511 of voice 1, the last of its first chunk, beside note 1023 of voice 2. The
        // next turn takes voice 1 into its second chunk.
        ASSERT_EQ(out.entries[2 * t], Note(1, t / 2, 100)) << t;
        ASSERT_EQ(out.entries[2 * t + 1], Note(2, t, 100)) << t;
    }
}

}  // namespace
}  // namespace merge_test
