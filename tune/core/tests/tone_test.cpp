/*
 * Checks the pitch tables and all that makes sound from them: single entries, ranges of the tune,
 * the alert sweep and the clock. A body runs on the virtual PC, whose log keeps each tone change
 * with its time in milliseconds, and the test compares that log and the time passed with exact
 * values. Because time there moves only as the program waits, a delay of 1000 ms is seen as
 * exactly 1000. Where keys matter, the program first waits for one, so the test can place the next
 * at a chosen moment.
 */
#include "tune/core/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "dosui/install_block.h"
#include "platform/backends/virtual/vm.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"

namespace {

using namespace tune;

// Equal temperament worked out on its own, not from the program's tables.
uint32_t Tempered(int pitch, int octave) {
    // Pitch 10 in octave 3 is 440 Hz, and each pitch step is a twelfth of an octave. Pitch 1 of
    // that octave gives 440 * 2^(-9/12) = 261.63, rounded to 262.
    return static_cast<uint32_t>(
        std::lround(440.0 * std::pow(2.0, (octave - 3) + (pitch - 10) / 12.0)));
}

struct Tone {
    // Milliseconds on the virtual PC's clock; some tests subtract a start time to make it
    // relative.
    uint64_t at;
    uint32_t hz;
    bool operator==(const Tone&) const = default;
};
void PrintTo(const Tone& t, std::ostream* os) {
    *os << "{" << t.at << " ms, " << t.hz << " Hz}";
}

std::vector<Tone> ToneLog() {
    std::vector<Tone> out;
    for (const auto& t : vm::Tones()) out.push_back({t.at_ms, t.hz});
    return out;
}

class ToneTest : public ::testing::Test {
   protected:
    void SetUp() override {
        dosui::ResetBlock();
        ResetTuneState();
        BuildPitchTables();
    }
    void TearDown() override {
        // The program is stopped before the pages it plays from are freed.
        vm::Stop();
        FreeNoteMemory();
        ResetTuneState();
    }
    // Runs body under the virtual PC with one page of note memory holding
    // `entries`; returns when the program waits or ends.
    void Run(std::function<void()> body, const std::vector<MuzNote>& entries = {}) {
        // The captures are copies, but a body may itself hold references to a test's locals. That
        // works while the program ends within this call; the test that returns to a waiting
        // program uses statics instead.
        vm::Start([body, entries](const std::vector<std::string>&) {
            kit::Init();
            dos::SetFreeMemory(kMemoryReserve + kPageCost + 10);
            AllocateNoteMemory();
            for (const auto& e : entries) AppendEntry(e);
            BuildPitchTables();
            body();
            return 0;
        });
        vm::Run();
    }
};

TEST_F(ToneTest, TellingRowsOfThePitchTable) {
    // The first number is the octave, which also makes each frequency's place in the row its
    // pitch.
    const int rows[][13] = {
        {1, 65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 117, 123},
        {3, 262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494},
        {8, 8372, 8870, 9397, 9956, 10548, 11175, 11840, 12544, 13290, 14080, 14917, 15804},
    };
    for (const auto& row : rows)
        for (int p = 1; p <= 12; ++p)
            EXPECT_EQ(ToneFrequency(p, row[0]), static_cast<uint32_t>(row[p]))
                << row[0] << " " << p;
}

TEST_F(ToneTest, AllNinetySixNotesAreEqualTempered) {
    for (int o = 1; o <= 8; ++o)
        for (int p = 1; p <= 12; ++p)
            EXPECT_EQ(ToneFrequency(p, o), Tempered(p, o)) << o << " " << p;
    // Outside the table: silence, not a made-up tone.
    for (auto [p, o] : {std::pair{0, 3}, {13, 3}, {1, -1}, {1, 9}, {12, 9}})
        EXPECT_EQ(ToneFrequency(p, o), 0u) << o << " " << p;
    // Pitch 1 is the base of its octave, so its factor is exactly 1. The base for octave 3 is
    // 261.63 Hz, the 262 in the rows above.
    EXPECT_DOUBLE_EQ(Pitches().SemitoneFactor[1], 1.0);
    EXPECT_DOUBLE_EQ(Pitches().OctaveBase[3], 32.70319566 * 8);
}

struct EntryCase {
    const char* what;
    // `b` is the packed byte, with pitch in the high four bits and staccato in the low four. The
    // tone times count from the start of the entry, and `ms` is the whole time the call takes,
    // silence included.
    uint8_t octave, b;
    int16_t d;
    std::vector<Tone> tones;
    uint64_t ms;
};

TEST_F(ToneTest, PlayEntrySoundsAndWaitsAsTheStaccatoSplits) {
    const uint32_t a3 = Tempered(10, 3);
    // Staccato is the number of tenths that stay silent: 0xA3 over 1000 ms sounds for 700 and is
    // quiet for 300. From 10 upwards nothing is left to sound, yet the tone is still switched on
    // and off within the same millisecond. Octaves outside 1 to 8 are pulled to the nearest end.
    // Markers, empty slots and pitch 14 make no sound and take no time, even with a duration.
    const std::vector<EntryCase> cases = {
        {"legato note", 3, 0xA0, 1000, {{0, a3}, {1000, 0}}, 1000},
        {"staccato 3", 3, 0xA3, 1000, {{0, a3}, {700, 0}}, 1000},
        {"staccato 7 rounds", 3, 0xA7, 13, {{0, a3}, {4, 0}}, 13},
        {"staccato 10 clicks", 3, 0xAA, 500, {{0, a3}, {0, 0}}, 500},
        {"staccato 12 is 10", 3, 0xAC, 500, {{0, a3}, {0, 0}}, 500},
        {"octave 0 is 1", 0, 0x10, 100, {{0, Tempered(1, 1)}, {100, 0}}, 100},
        {"octave 9 is 8", 9, 0xC0, 100, {{0, Tempered(12, 8)}, {100, 0}}, 100},
        {"octave 200 is 8", 200, 0x10, 100, {{0, Tempered(1, 8)}, {100, 0}}, 100},
        {"rest", 1, 0xD0, 250, {}, 250},
        {"marker", '4', 0xF0, 600, {}, 0},
        {"empty slot", 0, 0x00, 0, {}, 0},
        {"pitch 14", 3, 0xE0, 600, {}, 0},
        {"duration 0 keeps sounding", 3, 0x50, 0, {{0, Tempered(5, 3)}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t start = 0;
        Run([&] {
            start = vm::NowMs();
            PlayEntry(c.octave, c.b, c.d);
        });
        ASSERT_TRUE(vm::Ended());
        std::vector<Tone> log = ToneLog();
        // The machine has already run for a while when the entry starts, so the log is moved to
        // begin at 0.
        for (auto& t : log) t.at -= start;
        EXPECT_EQ(log, c.tones);
        EXPECT_EQ(vm::NowMs() - start, c.ms);
        // Each case starts a new machine and allocates its page again, so the old ones have to go
        // first.
        vm::Stop();
        FreeNoteMemory();
        ResetTuneState();
    }
}

TEST(StaccatoSplitTest, PartsAreRoundedApartAsPlayEntryWaits) {
    const struct {
        int s;
        int16_t d;
        uint32_t sound, silent;
    } cases[] = {
        {0, 1000, 1000, 0},
        {3, 1000, 700, 300},
        {7, 13, 4, 9},
        {10, 500, 0, 500},
        {12, 500, 0, 500},
        {-1, 100, 100, 0},
        {5, 5, 3, 3},
        {1, 8191, 7372, 819},
        {4, 0, 0, 0},
        {2, -200, 0, 0},
        {9, 32767, 3277, 29490},
        // Exact halves that a tenth in floating point rounded down.
        {3, 45, 32, 14},
        {7, 45, 14, 32},
        {3, 85, 60, 26},
    };
    for (const auto& c : cases) {
        // Each part is rounded on its own, with halves going up, so together they can be 1 ms
        // longer than the note: staccato 5 over 5 ms gives 2.5 and 2.5, hence 3 and 3. Staccato is
        // held to 0..10 and a negative duration counts as 0.
        const StaccatoParts p = StaccatoSplit(c.s, c.d);
        EXPECT_EQ(p.sound_ms, c.sound) << c.s << " " << c.d;
        EXPECT_EQ(p.silent_ms, c.silent) << c.s << " " << c.d;
    }
}

TEST_F(ToneTest, ARestSilencesAToneLeftOnByThePiano) {
    uint64_t start = 0;
    Run([&] {
        // A duration of 0 switches the tone on and returns at once, leaving it sounding.
        PlayEntry(3, 0x10, 0);
        start = vm::NowMs();
        PlayEntry(1, 0xD0, 8191);
    });
    // The silence has to come when the rest begins, not after its 8191 ms.
    EXPECT_EQ(ToneLog(), (std::vector<Tone>{{start, Tempered(1, 3)}, {start, 0}}));
    EXPECT_EQ(vm::NowMs() - start, 8191u);
}

TEST_F(ToneTest, PlayRangeSkipsMarkersAndEndsSilentOnTheLastEntry) {
    static uint16_t pos;
    uint64_t start = 0;
    Run(
        [&] {
            start = vm::NowMs();
            pos = 1;
            PlayRange(pos, 4);
        },
        {MakeNote(4, 1, 0, 111), MakeNote(3, 10, 0, 500), MakeMarkerEntry('2'), MakeRest(200),
         MakeNote(2, 12, 5, 300), MakeNote(5, 5, 0, 999)});
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(pos, 4);
    const uint64_t s = start;
    // The range includes both ends, so entries 0 and 5 are not heard. The note plays for 500 ms,
    // the marker takes no time and the rest lasts until 700. The last note, with staccato 5,
    // sounds for 150 ms and is silent for 150, which makes 1000 in all.
    EXPECT_EQ(ToneLog(), (std::vector<Tone>{
                             {s, 440}, {s + 500, 0}, {s + 700, Tempered(12, 2)}, {s + 850, 0}}));
    EXPECT_EQ(vm::NowMs() - start, 1000u);
}

TEST_F(ToneTest, AKeyStopsPlayingAfterTheSoundingEntryAndIsConsumed) {
    // C 0..1000, rest ..1600, marker (no time), E sounding 500 of 1000, G.
    const std::vector<MuzNote> tune = {MakeNote(3, 1, 0, 1000), MakeRest(600), MakeMarkerEntry('7'),
                                       MakeNote(3, 5, 5, 1000), MakeNote(3, 8, 0, 1000)};
    const uint32_t c3 = Tempered(1, 3), e3 = Tempered(5, 3);
    struct Case {
        const char* what;
        uint16_t from;
        uint32_t key_at;  // ms after playing starts
        uint16_t stopped_at;
        uint64_t ends;
        std::vector<Tone> tones;  // times from the start
    };
    // The entry being played is always finished first, so a key at 500 stops at 1000. The position
    // stays on that entry: a key at 1590, in the rest, leaves it at 1 and does not move on to the
    // marker. Starting from entry 1, the rest ends at 600 and the staccato note sounds until 1100,
    // then is silent until 1600.
    const std::vector<Case> cases = {
        {"during the first note", 0, 500, 0, 1000, {{0, c3}, {1000, 0}}},
        {"during a rest", 0, 1300, 1, 1600, {{0, c3}, {1000, 0}}},
        {"late in a rest, before a marker", 0, 1590, 1, 1600, {{0, c3}, {1000, 0}}},
        {"in the silent part of a staccato note",
         0,
         2300,
         3,
         2600,
         {{0, c3}, {1000, 0}, {1600, e3}, {2100, 0}}},
        {"from a later start", 1, 700, 3, 1600, {{600, e3}, {1100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Static, because Run returns while the program still waits for its first key and the body
        // captures nothing.
        static uint16_t pos;
        static bool key_left;
        static uint64_t start;
        static uint16_t from;
        from = c.from;
        Run(
            [] {
                kit::ReadKey();  // the test's go
                // Taken right after the "g" is read, so key_at counts from the start of playing.
                start = vm::NowMs();
                pos = from;
                PlayRange(pos, 4);
                key_left = kit::KeyPressed();
            },
            tune);
        vm::Type("g");
        vm::Wait(c.key_at);
        vm::Type("xy");  // two keys: both are taken
        vm::Run();
        ASSERT_TRUE(vm::Ended());
        EXPECT_EQ(pos, c.stopped_at);
        EXPECT_FALSE(key_left);
        std::vector<Tone> log = ToneLog();
        for (auto& t : log) t.at -= start;
        EXPECT_EQ(log, c.tones);
        EXPECT_EQ(vm::NowMs() - start, c.ends);
        vm::Stop();
        FreeNoteMemory();
        ResetTuneState();
    }
}

TEST_F(ToneTest, TheShortestNoteStillEnds) {
    uint64_t start = 0;
    Run([&] {
        start = vm::NowMs();
        PlayEntry(3, 0x10, 1);
    });
    // One millisecond must still give both changes, on and off, at different times.
    EXPECT_EQ(ToneLog(), (std::vector<Tone>{{start, Tempered(1, 3)}, {start + 1, 0}}));
}

TEST_F(ToneTest, PlayRangeEdges) {
    static uint16_t pos;
    // Start after the end: the tone stops, nothing plays.
    Run(
        [] {
            PlayEntry(3, 0x10, 0);
            pos = 5;
            // The start lies after the end, so no entry is played and the position stays at 5, but
            // the tone left on above must still be switched off.
            PlayRange(pos, 4);
        },
        {MakeNote(3, 1, 0, 100)});
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(pos, 5);
    ASSERT_EQ(vm::Tones().size(), 2u);
    EXPECT_EQ(vm::Tones()[1].hz, 0u);
    // The clock has not moved since the first tone, so switching off took no time.
    EXPECT_EQ(vm::NowMs(), vm::Tones()[0].at_ms);
    vm::Stop();
    FreeNoteMemory();

    // An empty tune played over 0..0: the zeroed slot, silent and at once.
    uint64_t start = 0;
    Run([&] {
        start = vm::NowMs();
        pos = 0;
        // Slot 0 was zeroed when the page was allocated; pitch 0 is neither a note nor a rest, so
        // not even a silence is logged.
        PlayRange(pos, 0);
    });
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(vm::Tones().empty());
    EXPECT_EQ(vm::NowMs(), start);
}

TEST_F(ToneTest, PlayRangeStopsAtTheEndOfNoteMemory) {
    static uint16_t pos, last;
    // One page: slots 0..2047 exist; 2048 is the first that does not.
    for (uint16_t end : {uint16_t{0xFFFF}, uint16_t{2048}}) {
        SCOPED_TRACE(end);
        last = end;
        uint64_t start = 0;
        Run(
            [&] {
                start = vm::NowMs();
                pos = 1;
                PlayRange(pos, last);
            },
            {MakeNote(3, 1, 0, 100), MakeNote(3, 5, 0, 200), MakeRest(300)});
        ASSERT_TRUE(vm::Ended());
        // The position stops on the last slot that exists, not on the end asked for.
        EXPECT_EQ(pos, 2047);
        EXPECT_EQ(ToneLog(), (std::vector<Tone>{{start, Tempered(5, 3)}, {start + 200, 0}}));
        // Entries 1 and 2 take 200 + 300 ms; the zeroed slots after them add nothing.
        EXPECT_EQ(vm::NowMs() - start, 500u);
        vm::Stop();
        FreeNoteMemory();
        ResetTuneState();
    }
}

TEST_F(ToneTest, AlertSweepPairsRiseAndFallIn400Ms) {
    uint64_t start = 0;
    Run([&] {
        start = vm::NowMs();
        AlertSweep();
    });
    std::vector<Tone> want;
    // Each 40 ms step holds a rising and a falling tone for 20 ms each. The first step is 100 then
    // 2000 Hz, the tenth 1000 then 1100 Hz, and the speaker goes quiet at 400 ms.
    for (uint32_t i = 1; i <= 10; ++i) {
        want.push_back({start + 40 * (i - 1), 100 * i});
        want.push_back({start + 40 * (i - 1) + 20, 100 * (21 - i)});
    }
    want.push_back({start + 400, 0});
    EXPECT_EQ(ToneLog(), want);
}

TEST_F(ToneTest, ClockCountsHundredths) {
    static uint32_t before, after;
    Run([] {
        before = ReadClock();
        kit::Delay(1234);
        after = ReadClock();
    });
    // 1234 ms is 123.4 hundredths. Depending on where in a hundredth the first reading falls, the
    // difference could also be 124; the virtual clock makes it the same on each run.
    EXPECT_EQ(after - before, 123u);
    EXPECT_EQ(after, pc::TimeOfDayHundredths());  // the machine clock, not the host one
    // The clock is a time of day, so it stays below the 8,640,000 hundredths of one day.
    EXPECT_LT(before, 24u * 60 * 60 * 100);
}

}  // namespace
