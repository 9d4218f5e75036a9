// The four note operations on note memory: what moves, what is zeroed, and
// how block, current note and markers follow.
#include "tune/core/note_ops.h"

#include <gtest/gtest.h>

#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

// Counts the calls of the restore_cell hook. It is a global so that the captureless lambda in
// SetUp can reach it.
int g_restored = 0;

class NoteOps : public ::testing::Test {
   protected:
    void SetUp() override {
        dos::Init();
        tune::ResetTuneState();
        tune::ResetView();
        g_restored = 0;
        tune::View().restore_cell = [] { ++g_restored; };
        dos::SetFreeMemory(tune::kMemoryReserve + tune::kPageCost + 100);
        tune::AllocateNoteMemory();  // one page: 2047 entries
    }
    void TearDown() override {
        tune::FreeNoteMemory();
        tune::ResetView();
    }
};

TEST_F(NoteOps, RemoveNotesCutsTheRangeAndMarksTheTuneChanged) {
    struct Case {
        uint32_t from, to;
        uint32_t first_gone, gone;
    };
    // The range includes `from` but not `to`. An end beyond the tune is cut to its length, so
    // 8..50 of ten notes removes two. An empty range, a reversed one and one that starts at the
    // end remove nothing.
    const Case cases[] = {{3, 6, 3, 3}, {0, 1, 0, 1}, {8, 50, 8, 2},
                          {5, 5, 0, 0}, {7, 2, 0, 0}, {10, 12, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        SetTune(DistinctRun(10));
        // Both flags start out true because a real cut clears them both, while a cut of nothing
        // must leave both alone.
        tune::Tune().saved = true;
        tune::Tune().memory_full = true;
        tune::RemoveNotes(c.from, c.to);
        std::vector<tune::MuzNote> want = DistinctRun(10);
        want.erase(want.begin() + c.first_gone, want.begin() + c.first_gone + c.gone);
        EXPECT_EQ(TuneEntries(), want);
        EXPECT_EQ(tune::Tune().saved, c.gone == 0);
        EXPECT_EQ(tune::Tune().memory_full, c.gone == 0);
        // The slots freed at the end are zeroed: cutting 3..6 from ten notes leaves slots 7, 8 and
        // 9 empty.
        for (uint32_t i = 10 - c.gone; i < 10; ++i)
            EXPECT_EQ(tune::EntryAt(static_cast<uint16_t>(i)), tune::MuzNote{});
    }
}

TEST_F(NoteOps, OpenGapMakesZeroedRoomOrNothingAtAll) {
    SetTune(DistinctRun(10));
    tune::Tune().saved = true;
    EXPECT_TRUE(tune::OpenGap(4, 3));
    std::vector<tune::MuzNote> want = DistinctRun(10);
    want.insert(want.begin() + 4, 3, tune::MuzNote{});
    EXPECT_EQ(TuneEntries(), want);
    // Opening a gap does not mark the tune as changed.
    EXPECT_TRUE(tune::Tune().saved);
    EXPECT_TRUE(tune::OpenGap(13, 1));  // at the end
    EXPECT_EQ(tune::Tune().NoteCount, 14);
    // The capacity is the limit, exactly.
    SetTune(DistinctRun(2040));
    // 2040 + 8 is 2048, one more than a page holds, so the call fails before anything is moved.
    // Seven entries fill the page exactly.
    EXPECT_FALSE(tune::OpenGap(0, 8));
    EXPECT_EQ(TuneEntries(), DistinctRun(2040));
    EXPECT_TRUE(tune::OpenGap(0, 7));
    EXPECT_EQ(tune::Tune().NoteCount, 2047);
    // The old first and last notes have both moved up by the seven new slots.
    EXPECT_EQ(tune::EntryAt(7), Distinct(0));
    EXPECT_EQ(tune::EntryAt(2046), Distinct(2039));
}

TEST_F(NoteOps, DeleteNoteKeepsBlockCurrentAndMarkersInStep) {
    struct Case {
        const char* what;
        uint32_t b;
        int begin, end, current;
        int want_begin, want_end, want_current;
    };
    // An index drops by one when the deleted note lies before it. The block's end also drops when
    // the deleted note is the end itself: deleting 8 from 5..8 leaves 5..7. Begin and current note
    // stay put in that case and then refer to the note that followed.
    const Case cases[] = {
        {"before the block", 2, 5, 8, 9, 4, 7, 8},
        {"at the block begin", 5, 5, 8, 5, 5, 7, 5},
        {"at the block end", 8, 5, 8, 3, 5, 7, 3},
        {"after the block", 9, 5, 8, 9, 5, 8, 9},
        {"empty block, between its ends", 6, 7, 5, 0, 6, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<tune::MuzNote> v = DistinctRun(12);
        // The marker entries at 3 and 9 have to agree with the positions set below, as DeleteNote
        // keeps the two in step.
        v[3] = tune::MakeMarkerEntry('2');
        v[9] = tune::MakeMarkerEntry('6');
        SetTune(v);
        tune::ClearMarkers();
        tune::Tune().markers.pos[2] = 3;
        tune::Tune().markers.pos[6] = 9;
        tune::Tune().block_begin = static_cast<int16_t>(c.begin);
        tune::Tune().block_end = static_cast<int16_t>(c.end);
        tune::Tune().current_note = static_cast<uint16_t>(c.current);
        tune::DeleteNote(c.b);
        v.erase(v.begin() + c.b);
        EXPECT_EQ(TuneEntries(), v);
        EXPECT_EQ(tune::Tune().block_begin, c.want_begin);
        EXPECT_EQ(tune::Tune().block_end, c.want_end);
        EXPECT_EQ(tune::Tune().current_note, c.want_current);
        EXPECT_EQ(tune::Tune().markers.pos[2], c.b < 3 ? 2 : 3);
        // Deleting entry 9 removes the marker itself, so its position becomes unset instead of
        // moving.
        EXPECT_EQ(tune::Tune().markers.pos[6], c.b == 9 ? tune::kMarkerUnset : c.b < 9 ? 8 : 9);
    }
    // Past the end: nothing.
    SetTune(DistinctRun(3));
    // Index 3 is the first one past a tune of three notes.
    tune::DeleteNote(3);
    EXPECT_EQ(TuneEntries(), DistinctRun(3));
}

TEST_F(NoteOps, InsertRestPutsAQuarterRestBeforeTheCurrentNote) {
    std::vector<tune::MuzNote> v = DistinctRun(10);
    v[6] = tune::MakeMarkerEntry('0');
    SetTune(v);
    tune::ClearMarkers();
    tune::Tune().markers.pos[0] = 6;
    // An unusual length, so the rest can only have got its 361 from this setting.
    tune::Tune().quarter_note_length = 361;
    tune::Tune().current_note = 4;
    tune::Tune().block_begin = 4;
    tune::Tune().block_end = 7;
    tune::InsertRest();
    v.insert(v.begin() + 4, tune::MuzNote{1, 0xD0, 361});
    EXPECT_EQ(TuneEntries(), v);
    // The index does not move, so the current note is now the new rest and the old one follows at
    // 5.
    EXPECT_EQ(tune::Tune().current_note, 4);
    EXPECT_EQ(tune::Tune().block_begin, 4);  // inside the block: only the end grows
    EXPECT_EQ(tune::Tune().block_end, 8);
    EXPECT_EQ(tune::Tune().markers.pos[0], 7);
    // An unset position is a special value, not an index, and must not be shifted along with the
    // real ones.
    for (int m = 1; m < 10; ++m) EXPECT_EQ(tune::Tune().markers.pos[m], tune::kMarkerUnset) << m;
    EXPECT_EQ(g_restored, 1);

    // One slot left: the rest takes it.
    SetTune(DistinctRun(2046));
    tune::Tune().current_note = 0;
    tune::InsertRest();
    EXPECT_EQ(TuneEntries().size(), 2047u);
    EXPECT_EQ(g_restored, 2);

    // Full memory: nothing at all.
    SetTune(DistinctRun(2047));
    tune::Tune().current_note = 0;
    tune::InsertRest();
    EXPECT_EQ(TuneEntries(), DistinctRun(2047));
    // The count is still 2: a refused insert does not restore the cell either.
    EXPECT_EQ(g_restored, 2);
}

}  // namespace
}  // namespace files_test
