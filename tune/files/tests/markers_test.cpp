// Marker order, the next and previous marker, and markers taken out of a
// range and put back: on note memory alone, no screen.
#include <gtest/gtest.h>

#include "tune/core/note_ops.h"
#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

class Markers : public ::testing::Test {
   protected:
    void SetUp() override {
        dos::Init();
        tune::ResetTuneState();
        tune::ResetFiles();
        tune::ResetView();
        dos::SetFreeMemory(tune::kMemoryReserve + 2 * tune::kPageCost + 100);
        tune::AllocateNoteMemory();
    }
    void TearDown() override { tune::FreeNoteMemory(); }
    // A tune of n distinct notes with marker entries at the given places.
    static void TuneWithMarkers(uint32_t n, std::vector<std::pair<int, uint16_t>> markers) {
        std::vector<tune::MuzNote> v = DistinctRun(n);
        for (auto [m, pos] : markers) v[pos] = tune::MakeMarkerEntry(static_cast<char>('0' + m));
        SetTune(v);
        tune::ClearMarkers();
        for (auto [m, pos] : markers) tune::Tune().markers.pos[m] = pos;
    }
};

TEST_F(Markers, SortMarkersOrdersByPositionWithUnsetLast) {
    struct Case {
        std::vector<uint16_t> pos;  // markers 0..9
        const char* order;
    };
    const uint16_t U = tune::kMarkerUnset;
    const Case cases[] = {
        {{U, U, U, U, U, U, U, U, U, U}, "0123456789"},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, "9876543210"},
        {{U, 40, U, 3, U, U, 0, U, U, 17}, "6391"},
        {{5, U, U, U, U, U, U, U, U, 4}, "90"},
    };
    for (const Case& c : cases) {
        for (int m = 0; m < 10; ++m) tune::Files().marker_copy.pos[m] = c.pos[m];
        tune::SortMarkers();
        std::string order(tune::Files().marker_order, 10);
        std::string set = c.order;
        EXPECT_EQ(order.substr(0, set.size()), set);
        // The unset ones follow, every character exactly once.
        std::string sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, "0123456789");
        for (std::size_t i = set.size(); i < 10; ++i)
            EXPECT_EQ(c.pos[order[i] - '0'], U) << "place " << i << " in " << order;
    }
}

TEST_F(Markers, NextAndPreviousMarkerWalkTheSetPositions) {
    TuneWithMarkers(50, {{7, 30}, {2, 10}, {5, 20}});
    struct Case {
        uint16_t p, next, previous;
    };
    const Case cases[] = {
        {0, 10, 0},   {9, 10, 0},   {10, 20, 0},  // from the first marker: previous is 0
        {11, 20, 10}, {20, 30, 10}, {29, 30, 20},
        {30, 50, 20},  // from the last marker: next is the note count
        {49, 50, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tune::NextMarker(c.p), c.next) << "from " << c.p;
        EXPECT_EQ(tune::PreviousMarker(c.p), c.previous) << "from " << c.p;
    }
    tune::ClearMarkers();
    EXPECT_EQ(tune::NextMarker(0), 50);
    EXPECT_EQ(tune::PreviousMarker(49), 0);
    // All ten set, in no order: the highest is the tenth in position order.
    TuneWithMarkers(
        50,
        {{3, 4}, {0, 45}, {9, 8}, {1, 12}, {8, 16}, {2, 20}, {7, 24}, {4, 28}, {6, 32}, {5, 36}});
    EXPECT_EQ(tune::PreviousMarker(49), 45);
    EXPECT_EQ(tune::NextMarker(40), 45);
    EXPECT_EQ(tune::NextMarker(45), 50);
}

TEST_F(Markers, TakeOutAndPutBackRestoreTheTuneExactly) {
    TuneWithMarkers(40, {{3, 11}, {0, 12}, {9, 25}, {4, 2}, {6, 39}});
    const std::vector<tune::MuzNote> before = TuneEntries();
    const tune::marker table = tune::Tune().markers;
    int end = 30;
    tune::TakeOutMarkers(10, end);
    EXPECT_EQ(end, 27);  // markers 3, 0 and 9 lay in 10..30
    EXPECT_EQ(tune::Tune().NoteCount, 37);
    for (uint32_t i = 10; i <= static_cast<uint32_t>(end); ++i)
        EXPECT_FALSE(tune::IsMarkerEntry(tune::EntryAt(static_cast<uint16_t>(i)))) << i;
    EXPECT_EQ(tune::Tune().markers.pos[3], tune::kMarkerUnset);
    EXPECT_EQ(tune::Tune().markers.pos[4], 2);   // before the range: unmoved
    EXPECT_EQ(tune::Tune().markers.pos[6], 36);  // after it: moved down by three
    tune::PutBackMarkers(10, 30);
    EXPECT_EQ(TuneEntries(), before);
    for (int m = 0; m < 10; ++m)
        EXPECT_EQ(tune::Tune().markers.pos[m], table.pos[m]) << "marker " << m;
}

TEST_F(Markers, AllTenMarkersInTheRangeComeBack) {
    TuneWithMarkers(
        30, {{0, 2}, {1, 4}, {2, 6}, {3, 8}, {4, 10}, {5, 12}, {6, 14}, {7, 16}, {8, 18}, {9, 20}});
    const std::vector<tune::MuzNote> before = TuneEntries();
    const tune::marker table = tune::Tune().markers;
    int end = 25;
    tune::TakeOutMarkers(0, end);
    EXPECT_EQ(end, 15);
    tune::PutBackMarkers(0, 25);
    EXPECT_EQ(TuneEntries(), before);
    for (int m = 0; m < 10; ++m)
        EXPECT_EQ(tune::Tune().markers.pos[m], table.pos[m]) << "marker " << m;
}

TEST_F(Markers, DropLoadedMarkersDeletesTheAddedFilesMarkerEntries) {
    // 5 entries of the tune, then 10 added with markers 5 and 1 at 7 and 2.
    std::vector<tune::MuzNote> v = DistinctRun(15);
    v[5 + 7] = tune::MakeMarkerEntry('5');
    v[5 + 2] = tune::MakeMarkerEntry('1');
    SetTune(v);
    tune::ClearMarkers();
    tune::Tune().markers.pos[5] = 14;  // the tune's own table moves with the deletions
    for (auto& p : tune::Files().marker_copy.pos) p = tune::kMarkerUnset;
    tune::Files().marker_copy.pos[5] = 7;
    tune::Files().marker_copy.pos[1] = 2;
    tune::DropLoadedMarkers(5);
    std::vector<tune::MuzNote> want = v;
    want.erase(want.begin() + 12);
    want.erase(want.begin() + 7);
    EXPECT_EQ(TuneEntries(), want);
    EXPECT_EQ(tune::Tune().markers.pos[5], 12);

    // An added file of nothing but its ten markers leaves the tune as it was.
    v = DistinctRun(5);
    for (int d = 0; d < 10; ++d) v.push_back(tune::MakeMarkerEntry(static_cast<char>('0' + d)));
    SetTune(v);
    tune::ClearMarkers();
    for (int d = 0; d < 10; ++d) tune::Files().marker_copy.pos[d] = static_cast<uint16_t>(d);
    tune::DropLoadedMarkers(5);
    EXPECT_EQ(TuneEntries(), DistinctRun(5));
}

TEST_F(Markers, CheckMarkerTableUnsetsWhatDoesNotNameItsEntry) {
    std::vector<tune::MuzNote> v = DistinctRun(10);
    v[4] = tune::MakeMarkerEntry('4');
    v[6] = tune::MakeMarkerEntry('2');
    SetTune(v);
    tune::marker t;
    for (auto& p : t.pos) p = tune::kMarkerUnset;
    t.pos[4] = 4;   // right
    t.pos[2] = 6;   // right
    t.pos[1] = 4;   // a marker entry, but of another digit
    t.pos[3] = 5;   // a note
    t.pos[7] = 10;  // past the entries
    t.pos[8] = 0xFFFE;
    t.pos[0] = 9;  // a note, in the first slot
    tune::CheckMarkerTable(t, 0, 10);
    const uint16_t U = tune::kMarkerUnset;
    const uint16_t want[10] = {U, U, 6, U, 4, U, U, U, U, U};
    for (int m = 0; m < 10; ++m) EXPECT_EQ(t.pos[m], want[m]) << "marker " << m;
    // Counted from a base, and only count entries far.
    for (auto& p : t.pos) p = U;
    t.pos[2] = 2;  // entry 6
    t.pos[4] = 0;  // entry 4
    tune::CheckMarkerTable(t, 4, 2);
    EXPECT_EQ(t.pos[4], 0);
    EXPECT_EQ(t.pos[2], U);
}

}  // namespace
}  // namespace files_test
