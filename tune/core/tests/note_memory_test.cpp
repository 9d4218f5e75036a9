/*
 * Checks how note memory is sized, taken, indexed, filled and given back, and the tune state that
 * goes with it. The amount of free DOS memory decides the number of pages, an entry index is split
 * into page and slot, and appending stops one slot short of the last page's end. Tests that only
 * need data call the functions directly. Those that involve the screen, keys or program exit run a
 * body on the virtual PC, which hands control back while the program waits for a key.
 */
#include "tune/core/note_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "dosui/install_block.h"
#include "platform/backends/virtual/vm.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "tune/core/tune_data.h"
#include "tune/core/tune_state.h"

namespace {

using namespace tune;

// Free memory for exactly n pages under the count rule.
uint32_t MemoryFor(int pages) {
    // The spare 100 bytes are far less than another page costs, so the division still rounds down
    // to `pages`.
    return kMemoryReserve + kPageCost * pages + 100;
}

class NoteMemoryTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // The block comes first, because ResetTuneState takes the quarter note length from it.
        dosui::ResetBlock();
        ResetTuneState();
    }
    void TearDown() override {
        // The machine stops before the pages go, since a program left waiting after a failed check
        // may still be using them. The hook is cleared because one test points it at a function of
        // its own.
        vm::Stop();
        FreeNoteMemory();
        NoteMemory().reset_note_start = nullptr;
        ResetTuneState();
    }
    // Runs `body` as the program under the virtual PC, with `pages` of note memory.
    void RunWithPages(int pages, std::function<void()> body) {
        // Both captures are copies: Run can return with the program still waiting for a key, and
        // by then this function's parameters are gone.
        vm::Start([pages, body](const std::vector<std::string>&) {
            kit::Init();
            dos::SetFreeMemory(MemoryFor(pages));
            AllocateNoteMemory();
            body();
            return 0;
        });
        vm::Run();
    }
};

TEST_F(NoteMemoryTest, PageCountRule) {
    struct Case {
        uint32_t largest, total;
        int pages;
    };
    // Two rules meet here. A largest block above 4096 + 254076 gives 31 pages whatever the total
    // says. Otherwise it is (total - 4096) div 8196, at most 31: a total of 4096 + 8195 is one
    // byte short of a page and gives 0. A total below 4096 must also give 0, not wrap round.
    const Case cases[] = {
        {4096 + 254077, 4096 + 254077, 31},  // the largest block alone decides
        {4096 + 254076, 4096 + 254076, 31},  // not above the line: (total-4096) div 8196 = 31
        {4096 + 254076, 4096 + 254075, 30},
        {1000, 4096 + 8196 * 40, 31},  // capped
        {1000, 4096 + 8196, 1},
        {1000, 4096 + 8195, 0},
        {0, 4096, 0},
        {0, 100, 0},
        {600000, 10, 31},
        {4096 + 8196 * 5, 4096 + 8196 * 7 + 8195, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PagesForMemory(c.largest, c.total), c.pages) << c.largest << " " << c.total;
}

TEST_F(NoteMemoryTest, AllocationTakesZeroedPagesAndRemembersTheFreeFigure) {
    for (int pages : {1, 3, 31}) {
        SCOPED_TRACE(pages);
        dos::SetFreeMemory(MemoryFor(pages));
        AllocateNoteMemory();
        ASSERT_EQ(PageCount(), pages);
        // The last slot of the last page is never counted, so one page holds 2047 entries and
        // three hold 6143.
        EXPECT_EQ(Capacity(), 2048u * pages - 1);
        EXPECT_EQ(NoteMemory().largest_free_at_start, MemoryFor(pages));
        EXPECT_EQ(dos::LargestFreeBlock(), MemoryFor(pages) - kPageCost * pages);
        // The loop goes one past the capacity on purpose: the uncounted last slot must be zero
        // too.
        for (uint32_t i = 0; i < 2048u * pages; ++i) {
            const MuzNote& e = EntryAt(static_cast<uint16_t>(i));
            ASSERT_EQ(e.octave | e.pitch_staccato | e.duration, 0) << i;
        }
        // Page pointers beyond the allocated ones must be null.
        for (int p = pages; p < kMaxPages; ++p) EXPECT_EQ(NoteMemory().NotePages[p], nullptr);
        FreeNoteMemory();
        // Every page goes back to DOS.
        EXPECT_EQ(dos::LargestFreeBlock(), MemoryFor(pages));
        for (int p = 0; p < kMaxPages; ++p) EXPECT_EQ(NoteMemory().NotePages[p], nullptr);
    }
    // With no pages the capacity is 0; the 2048 * pages - 1 rule would wrap round here.
    EXPECT_EQ(Capacity(), 0u);
}

TEST_F(NoteMemoryTest, EntryIndexSplitsIntoPageAndSlot) {
    dos::SetFreeMemory(MemoryFor(4));
    AllocateNoteMemory();
    // These indexes sit on both sides of the page borders. The upper bits pick the page and the
    // low 11 bits the slot, so 6143 is page 2, slot 2047, and 6144 is page 3, slot 0.
    for (uint32_t i : {0u, 1u, 2047u, 2048u, 2049u, 4095u, 4096u, 6143u, 6144u, 8191u}) {
        EXPECT_EQ(&EntryAt(static_cast<uint16_t>(i)), NoteMemory().NotePages[i >> 11] + (i & 0x7FF))
            << i;
    }
}

TEST_F(NoteMemoryTest, TooLittleMemoryRefusesWithExitCodeZero) {
    vm::Start([](const std::vector<std::string>&) {
        // One byte less than a single page needs.
        dos::SetFreeMemory(4096 + 8195);
        AllocateNoteMemory();
        dos::WriteStdout("still running\n");
        // The 7 and the line above it would show if AllocateNoteMemory returned; it has to end the
        // program itself, with code 0.
        return 7;
    });
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 0);
    EXPECT_EQ(vm::Stdout(), "Sorry, you do not have enough RAM to run MELODECK\n");
}

TEST_F(NoteMemoryTest, StartValuesOfTheTuneState) {
    dosui::Block().QuarterNoteLength = 60;  // as an installer may leave it
    // A few fields are moved off their start values first, so that the reset has something to
    // undo.
    Tune().NoteCount = 9;
    Tune().saved = false;
    Tune().markers.pos[4] = 3;
    ResetTuneState();
    const TuneState& t = Tune();
    EXPECT_EQ(t.NoteCount, 0);
    EXPECT_EQ(t.current_note, 0);
    EXPECT_EQ(t.block_begin, 0);
    EXPECT_EQ(t.block_end, 0);
    EXPECT_FALSE(t.block_shown);
    EXPECT_FALSE(t.advance_mode);
    for (uint16_t m : t.markers.pos) EXPECT_EQ(m, kMarkerUnset);
    EXPECT_EQ(t.file_info.count, 0);
    // The one file field that does not start at zero.
    EXPECT_EQ(t.file_info.field2, 1);
    for (uint8_t b : t.file_info.rest) EXPECT_EQ(b, 0);
    EXPECT_TRUE(t.saved);
    EXPECT_FALSE(t.memory_full);
    EXPECT_FALSE(t.recording);
    EXPECT_EQ(t.current_octave, 3);
    EXPECT_EQ(t.quarter_note_length, 60);
    EXPECT_TRUE(t.file_name.empty());
}

TEST_F(NoteMemoryTest, EntryTests) {
    struct Case {
        MuzNote e;
        bool marker, rest;
        int pitch, staccato;
    };
    // The high four bits are the pitch and the low four the staccato, so 0xA3 is pitch 10 with
    // staccato 3. Pitch 15 alone makes a marker, whatever the octave or staccato, and pitch 13
    // alone makes a rest.
    const Case cases[] = {
        {{'3', 0xF0, 0}, true, false, 15, 0},  {{1, 0xD0, 90}, false, true, 13, 0},
        {{1, 0xD7, 90}, false, true, 13, 7},   {{4, 0xA3, 90}, false, false, 10, 3},
        {{4, 0xEF, 90}, false, false, 14, 15}, {{4, 0xFF, 90}, true, false, 15, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMarkerEntry(c.e), c.marker) << int(c.e.pitch_staccato);
        EXPECT_EQ(IsRest(c.e), c.rest) << int(c.e.pitch_staccato);
        EXPECT_EQ(Pitch(c.e), c.pitch);
        EXPECT_EQ(Staccato(c.e), c.staccato);
    }
}

TEST_F(NoteMemoryTest, RecordNoteBuildsEntriesFromPlayedNotes) {
    struct Case {
        int octave, pitch;
        int32_t elapsed;
        std::optional<MuzNote> entry;
    };
    // The duration is the elapsed count times ten, capped at 8191: 819 gives 8190, while 820 would
    // give 8200 and is cut. A note needs octave 1 to 8 and pitch 1 to 12, but a rest is taken with
    // any octave here, even 0.
    const Case cases[] = {
        {3, 1, 5, MuzNote{3, 0x10, 50}},
        {8, 12, 1, MuzNote{8, 0xC0, 10}},
        {1, 7, 819, MuzNote{1, 0x70, 8190}},
        {2, 7, 820, MuzNote{2, 0x70, 8191}},        // the longest note
        {2, 7, 300000000, MuzNote{2, 0x70, 8191}},  // times ten would overflow 32 bits
        {5, 13, 12, MuzNote{1, 0xD0, 120}},         // a rest always carries octave 1
        {0, 13, 12, MuzNote{1, 0xD0, 120}},
        {3, 2, 0, std::nullopt},  // no zero-length entries
        {3, 2, -4, std::nullopt},
        {9, 2, 10, std::nullopt},  // heard, not recorded
        {0, 2, 10, std::nullopt},
        {3, 0, 10, std::nullopt},
        {3, 14, 10, std::nullopt},
        {3, 32, 10, std::nullopt},  // the Backspace row's pitch
    };
    dos::SetFreeMemory(MemoryFor(1));
    AllocateNoteMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.octave << " " << c.pitch << " " << c.elapsed);
        // Each case starts from an empty, saved tune, so a refused note can be told by both values
        // staying as they are.
        ClearTune();
        RecordNote(c.octave, c.pitch, c.elapsed);
        if (!c.entry) {
            EXPECT_EQ(Tune().NoteCount, 0);
            EXPECT_TRUE(Tune().saved);
            continue;
        }
        ASSERT_EQ(Tune().NoteCount, 1);
        EXPECT_FALSE(Tune().saved);
        const MuzNote& e = EntryAt(0);
        EXPECT_EQ(e.octave, c.entry->octave);
        EXPECT_EQ(e.pitch_staccato, c.entry->pitch_staccato);
        EXPECT_EQ(e.duration, c.entry->duration);
    }
}

TEST_F(NoteMemoryTest, ClearTuneZeroesEveryPageAndResetsTheFlags) {
    dos::SetFreeMemory(MemoryFor(2));
    AllocateNoteMemory();
    // The fixed 0xBEEF duration keeps every slot nonzero, even those where the low byte of the
    // index is 0.
    for (uint32_t i = 0; i < 4096; ++i)
        EntryAt(static_cast<uint16_t>(i)) =
            MuzNote{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0xBEEF};
    // Static, so that the lambda below can count without capturing anything.
    static int resets;
    resets = 0;
    NoteMemory().reset_note_start = [] { ++resets; };
    // Fewer than the 4096 filled slots: clearing has to cover whole pages, not just the counted
    // entries.
    Tune().NoteCount = 4000;
    Tune().memory_full = true;
    Tune().saved = false;
    Tune().file_name = "KEPT.MUZ";
    ClearTune();
    for (uint32_t i = 0; i < 4096; ++i) {
        const MuzNote& e = EntryAt(static_cast<uint16_t>(i));
        ASSERT_EQ(e.octave | e.pitch_staccato | e.duration, 0) << i;
    }
    EXPECT_EQ(Tune().NoteCount, 0);
    EXPECT_FALSE(Tune().memory_full);
    EXPECT_TRUE(Tune().saved);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(Tune().file_name, "KEPT.MUZ");  // the callers clear the name
}

TEST_F(NoteMemoryTest, OnePageHolds2047EntriesAndRefusesTheNext) {
    // Static, so that the captureless body can reach it and the test can read it while the program
    // is still waiting.
    static bool waited_on_message;
    RunWithPages(1, [] {
        Tune().recording = true;
        // Stands in for the recording sign. Running out of memory ends recording, and columns 62
        // to 64 must then be back at 0x1E.
        kit::WriteAt(5, 62, 0x71, "Rec");
        for (int i = 0; i < 2047; ++i)
            AppendEntry(MakeNote(4, 1 + i % 12, 0, static_cast<uint16_t>(10 + i)));
        waited_on_message = false;
        AppendEntry(MakeNote(5, 5, 0, 777));  // blocks in WaitKey until the test presses a key
        waited_on_message = true;
        AppendEntry(MakeNote(6, 6, 0, 888));  // memory full: nothing happens
    });
    // The first Run came back because the program waits inside the refused AppendEntry, with the
    // message still on the screen.
    ASSERT_FALSE(vm::Ended());
    EXPECT_FALSE(waited_on_message);
    EXPECT_EQ(vm::RowText(1).substr(0, 34), "Note memory is full.  Press a key.");
    EXPECT_EQ(vm::AttrAt(1, 1), 0x71);
    EXPECT_EQ(vm::AttrAt(1, 80), 0x71);
    vm::Tap(0x39);
    vm::Run();
    // Just one key was pressed, so the third append cannot have shown the message and waited
    // again.
    ASSERT_TRUE(vm::Ended());
    EXPECT_TRUE(waited_on_message);
    EXPECT_EQ(vm::RowText(1).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(vm::AttrAt(1, 1), 0x1E);
    for (int c = 62; c < 65; ++c) EXPECT_EQ(vm::AttrAt(5, c), 0x1E);
    EXPECT_EQ(Tune().NoteCount, 2047);
    EXPECT_TRUE(Tune().memory_full);
    EXPECT_FALSE(Tune().recording);
    EXPECT_FALSE(Tune().saved);
    const MuzNote& last = EntryAt(2046);
    EXPECT_EQ(last.duration, 10 + 2046);
    // The slot after the last entry exists and can be read, but the refused note must not have
    // been written there.
    const MuzNote& refused = EntryAt(2047);
    EXPECT_EQ(refused.octave | refused.pitch_staccato | refused.duration, 0);

    // Clearing the tune lets it record again.
    ClearTune();
    AppendEntry(MakeNote(2, 3, 0, 40));
    EXPECT_EQ(Tune().NoteCount, 1);
    EXPECT_EQ(EntryAt(0).duration, 40);
}

TEST_F(NoteMemoryTest, ThirtyOnePagesHold63487Entries) {
    dos::SetFreeMemory(MemoryFor(31));
    AllocateNoteMemory();
    // Fill to one short of the end without the status line, then the last fits.
    Tune().NoteCount = 63486;
    // Index 63486 is 30 * 2048 + 2046, the second to last slot of page 30. Taking the last free
    // place does not set memory_full; that happens when a further entry is refused.
    AppendEntry(MakeNote(1, 1, 0, 10));
    EXPECT_EQ(Tune().NoteCount, 63487);
    EXPECT_FALSE(Tune().memory_full);
    EXPECT_EQ(&EntryAt(63486), NoteMemory().NotePages[30] + 2046);
}

TEST_F(NoteMemoryTest, WaitKeyTakesOneKeyAndDropsTheTypedAhead) {
    static std::vector<int> got;
    got.clear();
    vm::Start([](const std::vector<std::string>&) {
        kit::Init();
        // Holds the program until the test types "g", so that the later keys arrive during the
        // delay and not before it.
        kit::ReadKey();   // the test's go
        kit::Delay(500);  // keys typed meanwhile wait in the BIOS queue
        WaitKey();
        // The queue must be empty by now. F1 arrives as two values, so a drain that stopped
        // halfway would leave its scan code behind as a key.
        got.push_back(kit::KeyPressed());
        got.push_back(kit::ReadKey());
        return 0;
    });
    vm::Type("g");
    vm::Wait(10);
    vm::Type("ab");
    vm::Keystroke(0, 0x3B);  // F1: 0 and its scan code
    vm::Type("c");
    // Longer than the 500 ms delay, so WaitKey has finished emptying the queue before "z" is
    // typed.
    vm::Wait(1000);
    vm::Type("z");
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(got, (std::vector<int>{0, 'z'}));
}

}  // namespace
