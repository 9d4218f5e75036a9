// Reading MUZ files into the tune, without the dialogs: layout, replace and
// add, markers from the file, full memory.
#include <gtest/gtest.h>

#include "tune/files/tests/files_support.h"

namespace files_test {
namespace {

// The tests call tune::ReadTuneFile on an open handle, so no status line or key takes part. Each
// test first sizes the note memory with Memory, then reads through ReadFile.
class Read : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        tune::ResetTuneState();
        tune::ResetFiles();
        tune::ResetView();
    }
    // The old pages are freed before the free memory is set, so the new allocation sees only the
    // figure given here. One page leaves room for 2047 entries, as the full-memory test checks.
    void Memory(int pages) {
        tune::FreeNoteMemory();
        dos::SetFreeMemory(tune::kMemoryReserve + static_cast<uint32_t>(pages) * tune::kPageCost +
                           100);
        tune::AllocateNoteMemory();
    }
    // The caller of ReadTuneFile chooses where entries go through current_note: 0 when replacing,
    // the present NoteCount when adding. The open is checked with EXPECT because gtest's ASSERT
    // macros need a function returning void.
    tune::ReadOutcome ReadFile(const std::string& bytes, bool adding) {
        WriteHostFile(Host("T.MUZ"), bytes);
        dos::Handle h = -1;
        EXPECT_EQ(dos::Open("T.MUZ", dos::kRead, h), dos::kOk);
        if (!adding)
            tune::Tune().current_note = 0;
        else
            tune::Tune().current_note = tune::Tune().NoteCount;
        tune::ReadOutcome r = tune::ReadTuneFile(h, adding);
        dos::Close(h);
        return r;
    }
};

TEST_F(Read, ReplacingTakesEntriesHeaderAndMarkersByTheFileLength) {
    Memory(2);
    std::vector<tune::MuzNote> v = DistinctRun(2100);  // across a page boundary
    // With 2048 entries to a page, entry 2050 is the third on the second page, so this marker also
    // tests a position beyond the first page.
    v[2050] = tune::MakeMarkerEntry('8');
    // The count field says 5: readers go by the length. Two stray bytes at the end.
    tune::ReadOutcome r = ReadFile(MuzBytes(v, {{8, 2050}}, 5, 0x1234) + "\x01\x02", false);
    EXPECT_EQ(r.result, tune::ReadOutcome::kLoaded);
    // The file has 36 + 2100 * 4 + 2 = 8438 bytes; taking off the 36 of the header leaves 2100
    // whole entries and 2 bytes over.
    EXPECT_EQ(r.added, 2100u);
    EXPECT_EQ(TuneEntries(), v);
    EXPECT_EQ(tune::Tune().markers.pos[8], 2050);
    EXPECT_EQ(tune::Tune().file_info.count, 5);
    EXPECT_EQ(tune::Tune().file_info.field2, 0x1234);
    EXPECT_EQ(tune::Tune().file_info.rest[11], 0xAB);
    EXPECT_EQ(tune::EntryAt(2100), tune::MuzNote{});  // the partial record left nothing
}

TEST_F(Read, HeaderSizesAroundTheSmallestTuneFile) {
    Memory(1);
    std::string header = MuzBytes({});
    // One byte short of the 36-byte header is refused just as an empty file is, while the full
    // header alone is a valid tune of no entries.
    EXPECT_EQ(ReadFile(header.substr(0, 35), false).result, tune::ReadOutcome::kNotMuz);
    EXPECT_EQ(ReadFile("", false).result, tune::ReadOutcome::kNotMuz);
    tune::ReadOutcome r = ReadFile(header, false);
    EXPECT_EQ(r.result, tune::ReadOutcome::kLoaded);
    EXPECT_EQ(tune::Tune().NoteCount, 0);
    // Three bytes are less than one 4-byte entry, so the count stays 0 and the read still
    // succeeds.
    r = ReadFile(header + "abc", false);
    EXPECT_EQ(r.result, tune::ReadOutcome::kLoaded);
    EXPECT_EQ(tune::Tune().NoteCount, 0);
}

TEST_F(Read, AddingAFileWithMarkerFiveAtEntrySevenDropsThatEntry) {
    Memory(1);
    std::vector<tune::MuzNote> own = DistinctRun(20);
    own[3] = tune::MakeMarkerEntry('5');
    SetTune(own);
    tune::Tune().markers.pos[5] = 3;
    std::vector<tune::MuzNote> file = DistinctRun(12, 500);
    file[7] = tune::MakeMarkerEntry('5');
    tune::ReadOutcome r = ReadFile(MuzBytes(file, {{5, 7}}), true);
    EXPECT_EQ(r.result, tune::ReadOutcome::kLoaded);
    std::vector<tune::MuzNote> want = own;
    // The result has 20 + 11 = 31 entries: the file's entry 8 lands at 27, where the dropped
    // marker entry would have gone.
    for (int i = 0; i < 12; ++i)
        if (i != 7) want.push_back(file[static_cast<std::size_t>(i)]);
    EXPECT_EQ(TuneEntries(), want);
    EXPECT_EQ(tune::Tune().markers.pos[5], 3);  // the tune's own marker 5, nothing from the file
    EXPECT_EQ(tune::Tune().current_note, 20);
}

TEST_F(Read, MarkersThatDoNotNameTheirEntryAreNotSet) {
    Memory(1);
    std::vector<tune::MuzNote> file = DistinctRun(10);
    file[2] = tune::MakeMarkerEntry('1');
    file[5] = tune::MakeMarkerEntry('6');
    // 1 right; 6 points at 1's entry; 3 at a note; 9 past the end.
    const std::vector<std::pair<int, uint16_t>> table = {{1, 2}, {6, 2}, {3, 4}, {9, 10}};
    ReadFile(MuzBytes(file, table), false);
    EXPECT_EQ(TuneEntries(), file);
    const uint16_t U = tune::kMarkerUnset;
    // Entry 5 still holds the marker entry for 6 in the tune, but position 6 stays unset because
    // the table sends it to entry 2.
    const uint16_t want[10] = {U, 2, U, U, U, U, U, U, U, U};
    for (int m = 0; m < 10; ++m) EXPECT_EQ(tune::Tune().markers.pos[m], want[m]) << m;

    // Adding the same file deletes only the entry its table names rightly.
    SetTune(DistinctRun(4, 900));
    // Drops marker 1, which the first read set to 2, so the last check sees only what adding does.
    tune::ClearMarkers();
    ReadFile(MuzBytes(file, table), true);
    std::vector<tune::MuzNote> want_tune = DistinctRun(4, 900);
    for (int i = 0; i < 10; ++i)
        if (i != 2) want_tune.push_back(file[static_cast<std::size_t>(i)]);
    EXPECT_EQ(TuneEntries(), want_tune);
    for (int m = 0; m < 10; ++m) EXPECT_EQ(tune::Tune().markers.pos[m], U) << m;
}

TEST_F(Read, FullMemoryKeepsWhatFitsAndLeavesTheLastSlotEmpty) {
    Memory(1);
    std::vector<tune::MuzNote> file = DistinctRun(3000);
    tune::ReadOutcome r = ReadFile(MuzBytes(file), false);
    EXPECT_EQ(r.result, tune::ReadOutcome::kMemoryFull);
    EXPECT_EQ(tune::Tune().NoteCount, 2047);
    EXPECT_EQ(TuneEntries(), DistinctRun(2047));
    EXPECT_EQ(tune::EntryAt(2047), tune::MuzNote{});
    // Exactly the capacity fits without the message.
    r = ReadFile(MuzBytes(DistinctRun(2047, 5)), false);
    EXPECT_EQ(r.result, tune::ReadOutcome::kLoaded);
    EXPECT_EQ(TuneEntries(), DistinctRun(2047, 5));
    // Adding to a nearly full tune: what fits, then full.
    SetTune(DistinctRun(2040));
    r = ReadFile(MuzBytes(DistinctRun(20, 7000)), true);
    EXPECT_EQ(r.result, tune::ReadOutcome::kMemoryFull);
    // 2040 + 7 = 2047 reaches the capacity, so the last entry taken is number 7000 + 6, at index
    // 2046.
    EXPECT_EQ(r.added, 7u);
    EXPECT_EQ(tune::Tune().NoteCount, 2047);
    EXPECT_EQ(tune::EntryAt(2046), Distinct(7006));
}

}  // namespace
}  // namespace files_test
