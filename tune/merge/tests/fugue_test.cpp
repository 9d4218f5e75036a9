// Fugue style on the virtual PC: outputs checked entry by entry, the error
// screens checked at their rows and columns.
#include <algorithm>

#include "merge_support.h"

namespace merge_test {
namespace {

// The alert sweep: 100 Hz up and 2000 Hz down in turn, somewhere in the
// tone log.
bool AlertSounded() {
    std::vector<uint32_t> hz;
    for (const vm::Tone& t : vm::Tones()) hz.push_back(t.hz);
    const std::vector<uint32_t> sweep = {100, 2000, 200, 1900, 300, 1800};
    // The six pitches must stand side by side in this order. Tones before or after them do not
    // matter, but one in between makes the search fail.
    return std::search(hz.begin(), hz.end(), sweep.begin(), sweep.end()) != hz.end();
}

class Fugue : public MergeTest {
   protected:
    // Runs the merge over V1.MUZ..Vn.MUZ to V.MUZ.
    void Merge(int voices) {
        // The final Return accepts the offered output name, V.MUZ. What is on the screen
        // afterwards is either the success line or an error screen, and both wait for a key.
        Start(tune::FugueMerge);
        AnswerVoices(voices);
        Return();
    }
    // Serves for error screens too: the output name becomes the current file name once it is
    // agreed, before the voices are checked, so V.MUZ is expected even when nothing was merged.
    void Finish() {
        AnyKey();
        ASSERT_TRUE(done_);
        ExpectTuneKept();
        EXPECT_EQ(tune::Tune().file_name, "V.MUZ");
    }
};

// A 300-unit note shared by three voices gives slices of 100, so the merged tune lasts as long as
// one voice. The order is note 0 of voices 1, 2 and 3, then note 1 of each.
TEST_F(Fugue, ThreeVoicesTakeTurnsNoteByNote) {
    for (int v = 1; v <= 3; ++v) WriteVoice(VoiceFile(v), Notes(v, 4, 300));
    Merge(3);
    EXPECT_EQ(Status(), "Successfully created \"V.MUZ\"");
    Finish();
    const Muz out = Output();
    EXPECT_EQ(out.header, MergedHeader(12));
    std::vector<MuzNote> want;
    for (int i = 0; i < 4; ++i)
        for (int v = 1; v <= 3; ++v) want.push_back(WithLength(Note(v, i, 300), 100));
    EXPECT_EQ(out.entries, want);
}

TEST_F(Fugue, MarkerEntriesAreNeitherCountedNorWritten) {
    // Markers first, between notes and last; rests count as notes.
    std::vector<MuzNote> v1 = {Marker('0'),         Note(1, 0, 240), Marker('3'),
                               tune::MakeRest(240), Note(1, 2, 240), Marker('9')};
    // The voices differ in raw entries, 6 against 7, but each has three notes once the markers are
    // left out. A check on raw entries would refuse them.
    std::vector<MuzNote> v2 = {Note(2, 0, 240), Note(2, 1, 240), Marker('1'), Marker('2'),
                               Note(2, 2, 240), Marker('5'),     Marker('6')};
    WriteVoice("V1.MUZ", v1);
    WriteVoice("V2.MUZ", v2);
    Merge(2);
    Finish();
    const Muz out = Output();
    EXPECT_EQ(out.count, 6);
    EXPECT_EQ(out.entries, (std::vector<MuzNote>{
                               WithLength(Note(1, 0, 0), 120), WithLength(Note(2, 0, 0), 120),
                               tune::MakeRest(120), WithLength(Note(2, 1, 0), 120),
                               WithLength(Note(1, 2, 0), 120), WithLength(Note(2, 2, 0), 120)}));
}

// The 4500 output entries leave as eight full chunks and a last one of 404. Three slices of 33
// make 99, so one unit of every 100 is lost to the rounding.
TEST_F(Fugue, VoicesLongerThanAChunkAndTheSliceRoundedDown) {
    // 1500 notes each: three chunks and a part; 100 ms among 3 voices is 33.
    for (int v = 1; v <= 3; ++v) WriteVoice(VoiceFile(v), Notes(v, 1500, 100));
    Merge(3);
    Finish();
    const Muz out = Output();
    ASSERT_EQ(out.entries.size(), 4500u);
    EXPECT_EQ(out.count, 4500);
    for (std::size_t i = 0; i < out.entries.size(); ++i) {
        // Turns the position back into voice and note: entry 1502 is 500 full turns and 2 more, so
        // voice 3, note 500.
        const int v = static_cast<int>(i % 3) + 1, n = static_cast<int>(i / 3);
        ASSERT_EQ(out.entries[i], WithLength(Note(v, n, 0), 33)) << i;
    }
}

TEST_F(Fugue, AMarkerEndingAChunkIsSkippedIntoTheNextChunk) {
    // Voice 1's first chunk of 512 entries ends with a marker: its notes go on
    // in the second chunk.
    std::vector<MuzNote> v1 = Notes(1, 600, 200);
    v1.insert(v1.begin() + 511, Marker('4'));
    WriteVoice("V1.MUZ", v1);
    WriteVoice("V2.MUZ", Notes(2, 600, 200));
    Merge(2);
    Finish();
    const Muz out = Output();
    ASSERT_EQ(out.entries.size(), 1200u);
    EXPECT_EQ(out.entries[1022], WithLength(Note(1, 511, 0), 100));
    EXPECT_EQ(out.entries[1198], WithLength(Note(1, 599, 0), 100));
}

TEST_F(Fugue, AnOutputOneEntryPastAChunkEndsWithItsLastNote) {
    // 3 x 171 = 513: a whole chunk and one entry left to write at the end.
    for (int v = 1; v <= 3; ++v) WriteVoice(VoiceFile(v), Notes(v, 171, 90));
    Merge(3);
    Finish();
    const Muz out = Output();
    ASSERT_EQ(out.entries.size(), 513u);
    EXPECT_EQ(out.count, 513);
    EXPECT_EQ(out.entries[512], WithLength(Note(3, 170, 0), 30));
}

TEST_F(Fugue, AnOutputOverAllSixteenBitsKeepsItsCountModulo65536) {
    WriteVoice("V1.MUZ", Notes(1, 33000, 200));
    WriteVoice("V2.MUZ", Notes(2, 33000, 200));
    Merge(2);
    Finish();
    const Muz out = Output();
    ASSERT_EQ(out.entries.size(), 66000u);
    // The stored count is 464, while the size check above still finds all 66000 entries in the
    // file.
    EXPECT_EQ(out.count, 66000 - 65536);
    EXPECT_EQ(out.entries[65999], WithLength(Note(2, 32999, 0), 100));
}

TEST_F(Fugue, TheCountComesFromTheEntriesNotTheStoredCount) {
    // Voice 2 was added to after it was saved: its stored count is stale.
    WriteVoice("V1.MUZ", Notes(1, 6, 200));
    // The last argument is the stored count, 4 for six notes. A merge that believed it would
    // compare 6 with 4 and show the count error.
    WriteVoice("V2.MUZ", Notes(2, 6, 200), 4);
    Merge(2);
    Finish();
    EXPECT_EQ(Output().entries.size(), 12u);
}

TEST_F(Fugue, ANoteOfAnotherLengthShowsTheNoteLengthError) {
    WriteVoice("V1.MUZ", Notes(1, 4, 300));
    std::vector<MuzNote> v2 = Notes(2, 4, 300);
    // The first note of voice 1 sets the reference of 300, and the third note of voice 2 breaks
    // it. The pass stops there, so voice 3 plays no part in the figures shown.
    v2[2].duration = 150;
    WriteVoice("V2.MUZ", v2);
    WriteVoice("V3.MUZ", Notes(3, 4, 300));
    vm::ClearTones();
    Merge(3);
    EXPECT_NE(vm::RowText(16).find("Note Length ERROR"), std::string::npos) << vm::ScreenText();
    EXPECT_EQ(At(19, 28, 1), "2");
    EXPECT_EQ(At(19, 52, 4), " 150");
    EXPECT_EQ(At(20, 24, 4), " 300");
    EXPECT_TRUE(InFigureColour(19, 28, 1));
    EXPECT_TRUE(InFigureColour(19, 52, 4));
    EXPECT_TRUE(InFigureColour(20, 24, 4));
    EXPECT_EQ(At(19, 22, 5), "Voice");  // the figures sit in the page's gaps
    EXPECT_EQ(At(19, 57, 5), "units");
    EXPECT_TRUE(AlertSounded());
    EXPECT_FALSE(done_);  // waits for a key
    Finish();
    // The alert screen sets this full block after its key, so it can be checked only once Finish
    // has pressed one.
    const kit::CursorShape cursor = kit::SaveCursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.start_line, 0);
    EXPECT_EQ(cursor.end_line, 7);
    // Nothing written: only the empty file the name question made.
    EXPECT_EQ(dostest::ReadHostFile(Host("V.MUZ")), "");
}

TEST_F(Fugue, UnequalCountsShowTheTuneLengthErrorWithEveryCount) {
    struct Case {
        const char* what;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"one voice short", {5, 5, 4, 5}},
        {"a voice with no note", {3, 0}},
        {"voice 1 with no note", {0, 3, 3}},
        {"no voice with a note", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int voices = static_cast<int>(c.counts.size());
        for (int v = 1; v <= voices; ++v) {
            // A voice without notes still has its markers.
            std::vector<MuzNote> e = Notes(v, c.counts[v - 1], 250);
            e.push_back(Marker('7'));
            WriteVoice(VoiceFile(v), e);
        }
        vm::ClearTones();
        Merge(voices);
        EXPECT_NE(vm::RowText(15).find("Tune Length ERROR"), std::string::npos) << vm::ScreenText();
        for (int v = 1; v <= voices; ++v) {
            EXPECT_EQ(At(15 + v, 46, 1), std::to_string(v));
            char count[8];
            std::snprintf(count, sizeof count, "%5d", c.counts[v - 1]);
            EXPECT_EQ(At(15 + v, 52, 5), count);
            EXPECT_TRUE(InFigureColour(15 + v, 46, 1));
            EXPECT_TRUE(InFigureColour(15 + v, 52, 5));
        }
        for (int v = voices + 1; v <= 4; ++v) {  // not in the merge: empty rows
            EXPECT_EQ(At(15 + v, 38, 38), std::string(38, ' ')) << vm::ScreenText();
            for (int c = 39; c < 76; ++c) EXPECT_EQ(vm::AttrAt(15 + v, c), vm::AttrAt(15 + v, 38));
        }
        EXPECT_TRUE(AlertSounded());
        Finish();
        EXPECT_EQ(dostest::ReadHostFile(Host("V.MUZ")), "");
        vm::Stop();
        std::remove(Host("V.MUZ").c_str());
    }
}

}  // namespace
}  // namespace merge_test
