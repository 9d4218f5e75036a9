/*
 * Builds small MIDI files as byte vectors in memory, hands them to muz::ImportMidi and compares
 * the entries, header fields, summary text or error text that come back with values written by
 * hand. Several tests are tables of cases walked by one loop, which names the case in its trace,
 * asserts that the error is empty before it looks into a tune, and flattens the tune with Entries
 * so that two plain vectors are compared. Tests of refused files look for a fragment of the
 * message and require that no tune came back. No test leaves state for another, so their order
 * does not matter.
 */
#include "tools/muz/midi_in.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tools/muz/tests/midi_bytes.h"

namespace {

using muztest::Bytes;
using muztest::Smf;
using muztest::Track;

// An entry as the test writes it: 'R' for a rest, 'M' + digit for a
// marker, else octave and pitch.
struct E {
    // Octave and pitch follow from a MIDI key n as n / 12 - 2 and n % 12 + 1: key 69 gives 5 - 2 =
    // 3 and 9 + 1 = 10. For a marker the octave holds the character code, so '4' is stored as 52,
    // not as 4.
    int octave, pitch;  // pitch 13 = rest, 15 = marker (octave = digit char)
    // Zero in every marker entry expected here, since a marker takes no time.
    int ms;
    // Compares all three fields, which is what lets EXPECT_EQ take whole vectors. Staccato has no
    // field here, so a difference in it would go unseen.
    bool operator==(const E&) const = default;
};
// GoogleTest finds this by the namespace of E, so it has to stay beside the struct. Without it a
// failed comparison would print the entries as raw bytes.
void PrintTo(const E& e, std::ostream* os) {
    *os << "{" << e.octave << "," << e.pitch << "," << e.ms << "}";
}
// The octave of a rest is compared like that of a note, so the importer must write octave 1 into
// its rests for these tests to pass.
E Rest(int ms) {
    return {1, 13, ms};
}

// Splits the pitch out of its packed field with tune::Pitch and keeps the order of the entries.
// Rests and markers stay in the list, so expected vectors have to name them too.
std::vector<E> Entries(const muz::Tune& t) {
    std::vector<E> out;
    for (const auto& e : t.entries) out.push_back({e.octave, tune::Pitch(e), e.duration});
    return out;
}

// One row of a table: the file is built when the row is, and empty braces for the options mean the
// importer's defaults.
struct Case {
    const char* what;
    Bytes file;
    muz::ImportOptions options;
    std::vector<E> expected;
};

// MIDI 69 is A3 (440 Hz) in the editor's count, so 60 is C3.
TEST(MidiImport, OneLineFromTheNotes) {
    const int q = 480;  // ticks a quarter; 120 a minute by default: 500 ms
    // The first argument of On, Off, Ev, Marker and Tempo is a delta in ticks from the event
    // before, not a time from the start. In the first overlap case key 60 starts at 0, key 67
    // sounds from 480 to 960, and key 60 ends at 1440, which makes three stretches of 480 ticks or
    // 500 ms. In the rounding case a tick is 8000 us / 5 = 1.6 ms, so the boundaries 1.6 and 3.2
    // become 2 and 3, and the lengths 2 and 1.
    const std::vector<Case> cases = {
        {"a note, a gap, a note",
         Smf(0, q, {Track().On(0, 69).Off(q, 69).On(q, 71).Off(q / 2, 71).End()}),
         {},
         {{3, 10, 500}, Rest(500), {3, 12, 250}}},
        {"a leading gap is a rest",
         Smf(0, q, {Track().On(q, 60).Off(q, 60).End()}),
         {},
         {Rest(500), {3, 1, 500}}},
        {"a meta event of 200 bytes (a two-byte length) is passed over whole",
         Smf(0, q, {Track().Marker(0, std::string(200, 'a')).On(0, 69).Off(q, 69).End()}),
         {},
         {{3, 10, 500}}},
        {"overlap: the higher wins, the lower goes on after it",
         Smf(0, q, {Track().On(0, 60).On(q, 67).Off(q, 67).Off(q, 60).End()}),
         {},
         {{3, 1, 500}, {3, 8, 500}, {3, 1, 500}}},
        {"overlap: a lower note under a higher one is left out",
         Smf(0, q, {Track().On(0, 72).On(q / 2, 60).Off(q / 2, 60).Off(q, 72).End()}),
         {},
         {{4, 1, 1000}}},
        {"two tracks overlap the same way",
         Smf(1, q, {Track().On(0, 60).Off(2 * q, 60).End(), Track().On(q, 64).Off(q, 64).End()}),
         {},
         {{3, 1, 500}, {3, 5, 500}}},
        {"the same key struck again is a new entry",
         Smf(0, q, {Track().On(0, 62).On(q, 62).Off(0, 62).Off(q, 62).End()}),
         {},
         {{3, 3, 500}, {3, 3, 500}}},
        {"running status, and note on with velocity 0 as note off",
         Smf(0, q,
             {Track().Ev(0, {0x90, 69, 90}).Ev(q, {69, 0}).Ev(0, {71, 90}).Ev(q, {71, 0}).End()}),
         {},
         {{3, 10, 500}, {3, 12, 500}}},
        {"MIDI's lowest notes move up by octaves, its highest G fits",
         Smf(0, q, {Track().On(0, 0).Off(q, 0).On(0, 23).Off(q, 23).On(0, 127).Off(q, 127).End()}),
         {},
         {{1, 1, 500}, {1, 12, 500}, {8, 8, 500}}},
        {"a 10-second note is split at 8191 ms",
         Smf(0, q, {Track().On(0, 69).Off(20 * q, 69).End()}),
         {},
         {{3, 10, 8191}, {3, 10, 1809}}},
        {"a 20-second rest too",
         Smf(0, q, {Track().On(40 * q, 69).Off(q, 69).End()}),
         {},
         {Rest(8191), Rest(8191), Rest(3618), {3, 10, 500}}},
        {"a track without its end event is read to the end of its chunk",
         Smf(0, q, {Track().On(0, 69).Off(q, 69).On(0, 71).Off(q, 71)}),
         {},
         {{3, 10, 500}, {3, 12, 500}}},
        {"a format 0 file of two tracks is read as format 1",
         Smf(0, q, {Track().On(0, 69).Off(q, 69).End(), Track().On(q, 71).Off(q, 71).End()}),
         {},
         {{3, 10, 500}, {3, 12, 500}}},
        {"silence up to the end of the track is kept",
         Smf(0, q, {Track().On(0, 69).Off(q, 69).End(q)}),
         {},
         {{3, 10, 500}, Rest(500)}},
        {"digit markers become marker entries, other markers do not",
         Smf(0, q,
             {Track()
                  .On(0, 69)
                  .Off(q, 69)
                  .Marker(0, "4")
                  .Marker(0, "Verse")
                  .On(0, 71)
                  .Off(q, 71)
                  .End()}),
         {},
         {{3, 10, 500}, {'4', 15, 0}, {3, 12, 500}}},
        {"--track picks one track",
         Smf(1, q, {Track().On(0, 60).Off(q, 60).End(), Track().On(0, 64).Off(q, 64).End()}),
         {.track = 1},
         {{3, 1, 500}}},
        {"--channel picks one channel",
         Smf(0, q, {Track().On(0, 60, 2).On(0, 64, 3).Off(q, 60, 2).Off(0, 64, 3).End()}),
         {.channel = 2},
         {{3, 1, 500}}},
        {"drums are left out unless asked for",
         Smf(0, q, {Track().On(0, 36, 10).On(0, 60).Off(q, 36, 10).Off(0, 60).End()}),
         {},
         {{3, 1, 500}}},
        {"--channel 10 takes the drums",
         Smf(0, q, {Track().On(0, 36, 10).Off(q, 36, 10).End()}),
         {.channel = 10},
         {{1, 1, 500}}},
        {"a note-on of velocity 1 is a note; only 0 is an off",
         Smf(0, q, {Track().Ev(0, {0x90, 69, 1}).Ev(q, {0x90, 69, 0}).End()}),
         {},
         {{3, 10, 500}}},
        {"MIDI's key 0 struck again is a new entry too",
         Smf(0, q, {Track().On(0, 0).On(q, 0).Off(0, 0).Off(q, 0).End()}),
         {},
         {{1, 1, 500}, {1, 1, 500}}},
        {"a note of no length first is left out",
         Smf(0, q, {Track().On(0, 60).Off(0, 60).On(0, 62).Off(q, 62).End()}),
         {},
         {{3, 3, 500}}},
        {"each boundary is rounded to the nearest millisecond (a tick of 1.6 ms)",
         Smf(0, 5, {Track().Tempo(0, 8000).On(0, 69).Off(1, 69).On(0, 71).Off(1, 71).End()}),
         {},
         {{3, 10, 2}, {3, 12, 1}}},
        {"a tempo of 0 is left out: the tempo before goes on",
         Smf(0, q, {Track().Tempo(0, 250000).On(0, 69).Tempo(q / 2, 0).Off(q / 2, 69).End()}),
         {},
         {{3, 10, 250}}},
        {"events that are no notes are passed over, running status across them",
         Smf(0, q,
             {Track()
                  .Ev(0, {0xC0, 5})  // program change
                  .Ev(0, {0x90, 69, 90})
                  .Ev(q / 2, {0xD0, 40})         // channel pressure
                  .Ev(0, {41})                   // and again, one byte on running status
                  .Ev(0, {0xC0, 7})              // program change between notes
                  .Ev(0, {0xB0, 7, 100})         // control change
                  .Ev(0, {0xE0, 0, 64})          // pitch bend
                  .Ev(0, {0xA0, 69, 20})         // key pressure
                  .Ev(0, {0xF0, 3, 1, 2, 0xF7})  // system exclusive
                  .Ev(0, {0xF7, 1, 0xF7})        // its escape form
                  .Ev(0, {0xFF, 0x01, 0})        // a text of no length
                  .Ev(0, {0xFF, 0x21, 1, 0})     // a port
                  .Ev(q / 2, {0x80, 69, 0})
                  .Ev(0, {0x90, 71, 90})
                  .Ev(q, {71, 0})  // running status again
                  .End()}),
         {},
         {{3, 10, 500}, {3, 12, 500}}},
        {"--quarter sets the length of a quarter, whatever the tempo",
         Smf(0, q, {Track().Tempo(0, 250000).On(0, 69).Off(q, 69).End()}),
         {.quarter_ms = 360},
         {{3, 10, 360}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const muz::ImportResult r = muz::ImportMidi(c.file, c.options);
        // ASSERT leaves the test at once, which keeps the lines below from indexing an empty list
        // of tunes. The price is that the cases after a failing one do not run.
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.tunes.size(), 1u);
        EXPECT_EQ(Entries(r.tunes[0]), c.expected);
        // The header's count covers rests and markers as well as notes, so it equals the length of
        // the expected vector.
        EXPECT_EQ(r.tunes[0].info.count, c.expected.size());
    }
}

// A key that sounds in two tracks (or channels) at once is one key: an
// entry ends where the highest key changes or that key is struck again,
// never where one copy ends while another goes on, whichever track holds
// the longer copy.
TEST(MidiImport, AKeySharedByTwoTracksIsOneEntry) {
    const int q = 480;  // 500 ms
    // Two copies of a key count as sounding until the last of them ends. With copies from 0 to 960
    // and from 480 to 720 ticks, the strike at 480 starts a new entry, while the end at 720
    // changes nothing: two entries of 500 ms. In the case of two channels the second Off comes at
    // 240 + 720 = 960 ticks, so the entry lasts 1000 ms.
    const std::vector<Case> cases = {
        {"the longer copy in the first track",
         Smf(1, q,
             {Track().On(0, 60).Off(2 * q, 60).End(), Track().On(0, 60).Off(q / 2, 60).End()}),
         {},
         {{3, 1, 1000}}},
        {"the longer copy in the second track",
         Smf(1, q,
             {Track().On(0, 60).Off(q / 2, 60).End(), Track().On(0, 60).Off(2 * q, 60).End()}),
         {},
         {{3, 1, 1000}}},
        {"two channels of one track",
         Smf(0, q,
             {Track().On(0, 60, 1).On(0, 60, 2).Off(q / 2, 60, 2).Off(3 * q / 2, 60, 1).End()}),
         {},
         {{3, 1, 1000}}},
        {"struck again while a copy sounds: a new entry there, none where it ends",
         Smf(1, q,
             {Track().On(0, 60).Off(2 * q, 60).End(), Track().On(q, 60).Off(q / 2, 60).End()}),
         {},
         {{3, 1, 500}, {3, 1, 500}}},
        {"a higher note over both copies, the key again after it",
         Smf(1, q,
             {Track().On(0, 60).Off(3 * q, 60).End(),
              Track().On(0, 60).Off(q / 2, 60).On(q / 2, 67).Off(q, 67).End()}),
         {},
         {{3, 1, 500}, {3, 8, 500}, {3, 1, 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const muz::ImportResult r = muz::ImportMidi(c.file, c.options);
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.tunes.size(), 1u);
        EXPECT_EQ(Entries(r.tunes[0]), c.expected);
        // The shorter copy of a key is merged into the longer one, so it must not turn up in the
        // count of hidden notes either.
        EXPECT_EQ(r.summary.hidden, 0u);
    }
}

// A marker that falls inside an entry goes in front of it: no note is cut
// for a marker, and none is late by a whole note.
TEST(MidiImport, AMarkerInsideANoteGoesBeforeIt) {
    const int q = 480;
    // A marker's own time only picks the entry it goes in front of. In the first case it falls at
    // 625 ms, inside the note from 500 to 1000, and moves back to 500. In the split note it falls
    // at 18 * 500 = 9000 ms, past the cut at 8191, so it lands between the two pieces and not
    // before the whole note.
    const std::vector<Case> cases = {
        {"inside a note",
         Smf(0, q,
             {Track().On(0, 69).Off(q, 69).On(0, 71).Marker(q / 4, "3").Off(3 * q / 4, 71).End()}),
         {},
         {{3, 10, 500}, {'3', 15, 0}, {3, 12, 500}}},
        {"inside a rest",
         Smf(0, q,
             {Track().On(0, 69).Off(q, 69).Marker(q / 2, "1").On(q / 2, 71).Off(q, 71).End()}),
         {},
         {{3, 10, 500}, {'1', 15, 0}, Rest(500), {3, 12, 500}}},
        {"at a boundary: before the entry that starts there",
         Smf(0, q, {Track().On(0, 69).Off(q, 69).Marker(0, "2").On(0, 71).Off(q, 71).End()}),
         {},
         {{3, 10, 500}, {'2', 15, 0}, {3, 12, 500}}},
        {"inside the second piece of a split note",
         Smf(0, q, {Track().On(0, 69).Marker(18 * q, "4").Off(2 * q, 69).End()}),
         {},
         {{3, 10, 8191}, {'4', 15, 0}, {3, 10, 1809}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const muz::ImportResult r = muz::ImportMidi(c.file, c.options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(Entries(r.tunes[0]), c.expected);
        // Takes the digit from the expected entries, so the table need not repeat it. The result
        // of the search is dereferenced unchecked: every row must hold a marker. Subtracting '0'
        // turns the character code into the number, '3' (51) into 3.
        const int digit = std::find_if(c.expected.begin(), c.expected.end(),
                                       [](const E& e) { return e.pitch == 15; })
                              ->octave -
                          '0';
        // The marker has to be right in two places, as an entry in the list and as a position in
        // the header.
        EXPECT_TRUE(muz::MarkerValid(r.tunes[0], digit));
    }
}

TEST(MidiImport, TempoChangesGiveExactBoundariesWithoutDrift) {
    // 3 ticks a quarter at 100,000 us: a tick is 33 1/3 ms. Each boundary is
    // rounded from its exact time: lengths 33, 34, 33, ... add up exactly.
    Track t;
    // The tempo has to come before the first note, or that note would be timed at the default of
    // 500,000 us a quarter.
    t.Tempo(0, 100000);
    // Each On has delta 0 after the Off before it, so the notes touch and no rest comes between
    // them. Their boundaries are 33.3, 66.7, 100 and so on up to 200 ms. Rounding each length by
    // itself would give 33 six times, 198 ms in all.
    for (int i = 0; i < 6; ++i) t.On(0, 60 + 2 * i).Off(1, 60 + 2 * i);
    // Then a tempo of 1,000,000 us a quarter: a tick is 333 1/3 ms.
    t.Tempo(0, 1000000);
    // One key struck three times must still give three entries. The boundaries go on from 200 ms:
    // 533.3, 866.7 and 1200 round to 533, 867 and 1200, which gives 333, 334 and 333.
    for (int i = 0; i < 3; ++i) t.On(0, 72).Off(1, 72);
    t.End();
    const muz::ImportResult r = muz::ImportMidi(Smf(0, 3, {t}), {});
    ASSERT_EQ(r.error, "");
    std::vector<int> lengths;
    int total = 0;
    for (const auto& e : r.tunes[0].entries) {
        lengths.push_back(e.duration);
        total += e.duration;
    }
    EXPECT_EQ(lengths, (std::vector<int>{33, 34, 33, 33, 34, 33, 333, 334, 333}));
    // The exact sum is 6 * 33 1/3 + 3 * 333 1/3 = 1200 ms, so any rounding error carried from note
    // to note would show here.
    EXPECT_EQ(total, 1200);
}

TEST(MidiImport, MarkersAndCountsInTheHeader) {
    const Bytes f = Smf(0, 480,
                        {Track()
                             .Marker(0, "7")
                             .On(0, 69)
                             .Off(480, 69)
                             .Marker(0, "2")
                             .Marker(0, "0")
                             .Marker(0, "9")
                             .Marker(0, "/")
                             .Marker(0, ":")
                             .End()});
    const muz::ImportResult r = muz::ImportMidi(f, {});
    ASSERT_EQ(r.error, "");
    const muz::Tune& t = r.tunes[0];
    // Positions are indices into the entries, counted from 0: marker 7 is entry 0, the note is
    // entry 1, and markers 2, 0 and 9 follow as entries 2, 3 and 4.
    EXPECT_EQ(t.markers.pos[7], 0);
    EXPECT_EQ(t.markers.pos[2], 2);
    EXPECT_EQ(t.markers.pos[0], 3);
    EXPECT_EQ(t.markers.pos[9], 4);
    // A digit that the file never names must keep the unset value and not 0, because 0 is a real
    // position, here that of marker 7.
    for (int m : {1, 3, 4, 5, 6, 8}) EXPECT_EQ(t.markers.pos[m], tune::kMarkerUnset);
    EXPECT_EQ(t.info.count, 5);
    EXPECT_EQ(t.info.field2, 1);  // as the editor saves a tune
    for (int m : {0, 2, 7, 9}) EXPECT_TRUE(muz::MarkerValid(t, m)) << m;
    // The characters either side of the digits are text, not markers.
    EXPECT_NE(muz::SummaryText(r).find("2 markers whose text is not one digit left out"),
              std::string::npos)
        << muz::SummaryText(r);
}

TEST(MidiImport, RefusalsSayWhy) {
    // The two cases of short notes fail by different routes. At 1 us a quarter each note lasts a
    // thousandth of a millisecond, so both of its boundaries round to 0. The note that is never
    // switched off ends with its track, which here is at the tick where it starts.
    const struct {
        const char* what;
        Bytes file;
        muz::ImportOptions options;
        const char* says;
    } cases[] = {
        {"drums only", Smf(0, 96, {Track().On(0, 36, 10).Off(96, 36, 10).End()}), {}, "channel 10"},
        {"no notes at all", Smf(0, 96, {Track().Tempo(0, 500000).End()}), {}, "hold no notes"},
        {"notes shorter than a millisecond at a tempo of 1 us a quarter",
         Smf(0, 96, {Track().Tempo(0, 1).On(0, 60).Off(96, 60).On(0, 62).Off(96, 62).End()}),
         {},
         "all 2 notes read are shorter than a millisecond"},
        {"a note never switched off, the last event of its track",
         Smf(0, 96, {Track().On(0, 60).End()}),
         {},
         "the one note read is shorter than a millisecond"},
        {"a track the file lacks",
         Smf(0, 96, {Track().On(0, 60).Off(9, 60).End()}),
         {.track = 3},
         "the file has 1 track"},
        {"voices from one track and channel",
         Smf(0, 96, {Track().On(0, 60).Off(9, 60).End()}),
         {.voices = 4},
         "two tracks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const muz::ImportResult r = muz::ImportMidi(c.file, c.options);
        // Only a fragment is searched for, so the rest of the wording may change freely. The
        // message is printed on failure, since a wrong reason is as much a failure as none.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_TRUE(r.tunes.empty());
    }
}

// What the summary says was left out or moved, line by line.
TEST(MidiImport, TheSummaryCountsWhatWasLeftOutOrMoved) {
    const int q = 480;
    // The expected text holds every line after the first, in order. In the case with drums, key 60
    // starts at 0 and ends at q + 19q = 20 quarters, or 10,000 ms, so it is cut once at 8191 and
    // counted as one split entry, next to the one drum note.
    const struct {
        const char* what;
        Bytes file;
        const char* says;  // after the first line
    } cases[] = {
        {"MIDI's key 0, the highest of its time", Smf(0, q, {Track().On(0, 0).Off(q, 0).End()}),
         "1 notes moved by octaves into octaves 1 to 8\n"},
        {"a note under a higher one",
         Smf(0, q, {Track().On(0, 72).On(q / 2, 60).Off(q / 2, 60).Off(q, 72).End()}),
         "1 notes left out: a higher note sounded for all of their time\n"},
        {"a note a higher one cuts",
         Smf(0, q, {Track().On(0, 60).On(q, 67).Off(q, 67).Off(q, 60).End()}),
         "1 notes cut or split by a higher note over them (the highest note wins)\n"},
        {"a note of no length first",
         Smf(0, q, {Track().On(0, 60).Off(0, 60).On(0, 62).Off(q, 62).End()}),
         "1 notes left out: shorter than a millisecond (or a grid step)\n"},
        {"drums and a long note",
         Smf(0, q, {Track().On(0, 36, 10).On(0, 60).Off(q, 36, 10).Off(19 * q, 60).End()}),
         "1 drum notes on channel 10 left out\n1 entries longer than 8,191 ms split\n"},
        {"a repeated marker digit",
         Smf(0, q, {Track().Marker(0, "1").On(0, 60).Off(q, 60).Marker(0, "1").End()}),
         "1 markers taken over\n1 repeated marker digits left out (the first of each kept)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const muz::ImportResult r = muz::ImportMidi(c.file, {});
        ASSERT_EQ(r.error, "");
        const std::string text = muz::SummaryText(r);
        // The whole remainder is compared, so a line too many fails as surely as a missing one. In
        // a text with no line break, npos + 1 wraps to 0 and the full text is compared.
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.says);
    }
}

TEST(MidiImport, MoreEntriesThanATuneHoldsAreRefused) {
    Track t;
    // Each round gives three entries, so 32,000 rounds give 96,000, well past the limit of 63,487.
    // A tick is 500 / 96, about 5.2 ms, so none of them is lost to rounding.
    for (int i = 0; i < 32000; ++i)
        t.On(0, 60).Off(1, 60).On(1, 62).Off(1, 62);  // note, rest, note
    t.End();
    const muz::ImportResult r = muz::ImportMidi(Smf(0, 96, {t}), {});
    EXPECT_NE(r.error.find("63,487"), std::string::npos) << r.error;
    EXPECT_TRUE(r.tunes.empty());
}

TEST(MidiImport, MalformedFilesAreRefusedNeverRead) {
    const Bytes good = Smf(0, 96, {Track().On(0, 60).Off(96, 60).End()});
    // Copies the well-formed file and overwrites bytes from an offset on, without changing its
    // size, so the offset and the bytes must fit within it. The offsets used are those of the
    // header: the tag at 0, its length at 4, and the low bytes of the format at 9 and of the track
    // count at 11, then the division at 12.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        size_t i = at;
        for (uint8_t x : bytes) b[i++] = x;
        return b;
    };
    Bytes huge_track = good;
    huge_track[18] = 0x7F;  // track length 0x7F0000xx
    Bytes bad_varlen = Smf(0, 96, {Track().Ev(0, {}).End()});
    // Keeps the 14 bytes of the header chunk and the 8 of the track's tag and length, and drops
    // the events. The delta time put in their place sets the continuation bit in five bytes
    // running, where the format allows four bytes in all.
    bad_varlen.resize(22);
    bad_varlen.insert(bad_varlen.end(), {0x81, 0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 1});
    // The track length must match the new bytes, or the file would be refused for its length
    // before the delta time is read. It is 31 - 22 = 9, which fits the lowest of the four
    // big-endian bytes; the upper three are 0 already.
    bad_varlen[21] = static_cast<uint8_t>(bad_varlen.size() - 22);
    // Each file should break one rule, so that the message shows which check caught it. In the
    // last case every delta is 268,435,455, the largest a file can state: eight of them reach
    // 2,147,483,640, still 8 short of 2^31, and only the ninth event goes past it. The running
    // status case fails because a meta event cancels the status that the note on had set.
    const struct {
        const char* what;
        Bytes file;
        const char* says;
    } cases[] = {
        {"empty", {}, "no MThd"},
        {"not MIDI", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "no MThd"},
        {"a tag that differs in its last letter", with(3, {'x'}), "no MThd"},
        {"header cut off", Bytes(good.begin(), good.begin() + 10), "cut off"},
        {"header length too big", with(4, {0xFF, 0xFF, 0xFF, 0xF0}), "bad length"},
        {"track longer than the file", huge_track, "more than the file has"},
        {"chunk header cut off", Bytes(good.begin(), good.begin() + 18), "cut off"},
        {"five-byte delta time", bad_varlen, "delta time"},
        {"data byte with no status", Smf(0, 96, {Track().Ev(0, {60, 100}).End()}), "no status"},
        {"meta event longer than its track", Smf(0, 96, {Track().Ev(0, {0xFF, 0x01, 0x7F, 'a'})}),
         "longer than its track"},
        {"sysex longer than its track", Smf(0, 96, {Track().Ev(0, {0xF0, 0x40, 1})}),
         "longer than its track"},
        {"channel message cut off", Smf(0, 96, {Track().Ev(0, {0x90, 60})}), "cut-off"},
        {"tempo of 2 bytes", Smf(0, 96, {Track().Ev(0, {0xFF, 0x51, 2, 1, 2}).End()}), "tempo"},
        {"format 7", with(9, {7}), "format 7"},
        {"division 0", with(12, {0, 0}), "0 ticks"},
        {"SMPTE time", with(12, {0xE7, 40}), "SMPTE frames"},
        {"format 2", with(9, {2}), "format 2"},
        {"fewer tracks than the header says", with(11, {3}), "names 3 tracks"},
        {"no track chunk at all", Smf(0, 96, {}), "no track chunks"},
        {"a header chunk of 5 bytes", with(7, {5}), "header chunk has a bad length"},
        {"a running status after a meta event",
         Smf(0, 96, {Track().On(0, 60).Ev(0, {0xFF, 0x01, 0}).Ev(96, {60, 0}).End()}), "no status"},
        {"times beyond 2^31 ticks",
         Smf(0, 96,
             {Track()
                  .On(0x0FFFFFFF, 60)
                  .Off(0x0FFFFFFF, 60)
                  .On(0x0FFFFFFF, 60)
                  .Off(0x0FFFFFFF, 60)
                  .On(0x0FFFFFFF, 60)
                  .Off(0x0FFFFFFF, 60)
                  .On(0x0FFFFFFF, 60)
                  .Off(0x0FFFFFFF, 60)
                  .On(0x0FFFFFFF, 60)
                  .End()}),
         "2^31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const muz::ImportResult r = muz::ImportMidi(c.file, {});
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_TRUE(r.tunes.empty());
    }
    // Every cut of a good file is refused or read, never more.
    const Bytes two = Smf(1, 96,
                          {Track().Tempo(0, 400000).Marker(0, "1").End(),
                           Track().On(0, 60).Ev(48, {62, 90}).Off(48, 60).Off(0, 62).End()});
    // Runs from the empty file to one byte short of the whole, and every one of these lengths must
    // give an error. The full length is left out because that file is well formed. The second
    // track reaches the last byte, so even the smallest cut takes something away.
    for (size_t n = 0; n < two.size(); ++n) {
        const muz::ImportResult r = muz::ImportMidi(Bytes(two.begin(), two.begin() + n), {});
        EXPECT_FALSE(r.error.empty()) << n;
    }
}

TEST(MidiImport, VoicesAreOneTunePerTrackOfOneLength) {
    // A tempo track, four tracks of notes (one with a chord) and a fifth
    // that a merge has no room for.
    const int q = 480;
    const Bytes f =
        Smf(1, q,
            {Track().Tempo(0, 500000).End(), Track().On(0, 69).Off(2 * q, 69).End(),
             Track().On(0, 60).Off(q, 60).On(0, 64).Off(q, 64).On(0, 67).Off(q, 67).End(),
             Track().On(q, 50).Off(q, 50).End(),
             Track().On(0, 48).On(0, 55).Off(q / 2, 48).Off(q / 2, 55).End(),
             Track().On(0, 40).Off(q, 40).End()});
    // The options ask for up to four voices; which tracks fill them is the importer's choice, and
    // the expectations below fix it as the first four that hold notes.
    const muz::ImportResult r = muz::ImportMidi(f, {.voices = 4});
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.tunes.size(), 4u);
    // The longest voice, the next track, ends at 3 * 480 ticks or 1500 ms. Every other voice is
    // filled up to that length with a rest, here 500 ms after a note of 1000.
    EXPECT_EQ(Entries(r.tunes[0]), (std::vector<E>{{3, 10, 1000}, Rest(500)}));
    EXPECT_EQ(Entries(r.tunes[1]), (std::vector<E>{{3, 1, 500}, {3, 5, 500}, {3, 8, 500}}));
    EXPECT_EQ(Entries(r.tunes[2]), (std::vector<E>{Rest(500), {2, 3, 500}, Rest(500)}));
    // Within a voice the highest note still wins: of keys 48 and 55 only 55 is kept, and it lasts
    // until its own Off at 480 ticks.
    EXPECT_EQ(Entries(r.tunes[3]), (std::vector<E>{{2, 8, 500}, Rest(1000)}));
    // Zero means that no time was moved. The lengths share 500 ms, and 500 / 4 = 125 is already a
    // whole slice.
    EXPECT_EQ(r.summary.grid_ms, 0u);
    // Only the fifth track with notes counts as left out; the tempo track was never a voice.
    EXPECT_EQ(r.summary.voices_left_out, 1u);
    EXPECT_NE(muz::SummaryText(r).find("4 voices of 1500 ms each"), std::string::npos)
        << muz::SummaryText(r);
    // The number goes in front of the extension, and a name without one gets .MUZ added.
    EXPECT_EQ(muz::VoiceNames("dir/SONG.MUZ", 3),
              (std::vector<std::string>{"dir/SONG1.MUZ", "dir/SONG2.MUZ", "dir/SONG3.MUZ"}));
    EXPECT_EQ(muz::VoiceNames("SONG", 2), (std::vector<std::string>{"SONG1.MUZ", "SONG2.MUZ"}));
}

TEST(MidiImport, VoicesOfLongNotesAreSplitInWholeSlices) {
    // Every length a multiple of 10,000 ms: the slice is 5,000 ms (the
    // largest divisor within 8,191), and the pieces are whole slices.
    const Bytes f = Smf(1, 1,
                        {Track().Tempo(0, 10000000).On(0, 60).Off(1, 60).On(0, 62).Off(2, 62).End(),
                         Track().On(0, 64).Off(3, 64).End()});
    // With one tick a quarter at 10,000,000 us, a tick is 10,000 ms: the voices hold 10,000 +
    // 20,000 ms and 30,000 ms. Cutting at 8191 would leave pieces of 8191 and 1809 ms, which share
    // no divisor but 1, so the cut is made at 5,000 instead.
    const muz::ImportResult r = muz::ImportMidi(f, {.voices = 4});
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.tunes.size(), 2u);
    EXPECT_EQ(
        Entries(r.tunes[0]),
        (std::vector<E>{
            {3, 1, 5000}, {3, 1, 5000}, {3, 3, 5000}, {3, 3, 5000}, {3, 3, 5000}, {3, 3, 5000}}));
    // The single note of 30,000 ms becomes six pieces of 5,000, and both voices end together.
    EXPECT_EQ(r.tunes[1].entries.size(), 6u);
    EXPECT_EQ(r.summary.grid_ms, 0u);
}

TEST(MidiImport, VoicesGoToAGridTheHarmonyMergeCanSlice) {
    // Lengths of 7 ms have a GCD below 10 ms a voice: times go to a 20 ms
    // grid for two voices, and every length is a multiple of it.
    const Bytes f =
        Smf(1, 1000,
            {Track().Tempo(0, 1000000).On(0, 60).Off(27, 60).On(0, 62).Off(53, 62).End(),
             Track().On(0, 64).Off(80, 64).End()});
    const muz::ImportResult r = muz::ImportMidi(f, {.voices = 4});
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.tunes.size(), 2u);
    // A tick is 1 ms here, so the voices have boundaries at 27 and 80 ms. On the grid 27 goes to
    // 20 and 80 stays, which gives the lengths 20 and 60 checked at the end.
    EXPECT_EQ(r.summary.grid_ms, 20u);
    EXPECT_NE(muz::SummaryText(r).find("times moved to a 20 ms grid so that the Harmony merge can "
                                       "slice them\n"),
              std::string::npos)
        << muz::SummaryText(r);
    uint32_t totals[2] = {};
    for (int v = 0; v < 2; ++v)
        for (const auto& e : r.tunes[v].entries) {
            EXPECT_EQ(e.duration % 20, 0) << v;
            totals[v] += e.duration;
        }
    // Moving times to the grid must not pull the voices apart: the boundaries are moved, not the
    // single lengths, so the common end stays common.
    EXPECT_EQ(totals[0], totals[1]);
    EXPECT_EQ(Entries(r.tunes[0]), (std::vector<E>{{3, 1, 20}, {3, 3, 60}}));
}

// Voices whose common length does not divide by their number would give the
// Harmony merge a slice of part of a millisecond (4 voices on a 125 ms grid:
// 31.25), cut to 31, and a merged tune shorter than its voices. Such times
// go to a grid of 10 ms a voice, so the slice is whole.
TEST(MidiImport, VoicesGiveTheHarmonyMergeAWholeSlice) {
    const int q = 480;  // 500 ms; 120 ticks are 125 ms
    // The option stays at 4 while the number of tracks varies, so this also shows that the grid
    // follows the voices found, not the number asked for.
    for (int voices : {2, 3, 4}) {
        SCOPED_TRACE(voices);
        std::vector<Track> tracks;
        for (int v = 0; v < voices; ++v) {
            Track t;
            // Lengths cycle through 1, 2 and 3 times 125 ms, shifted by one step for each voice,
            // so that changes fall at different times. The voices hold 15, 17, 16 and 15 steps, so
            // the shorter ones need a closing rest. Neighbouring notes differ in key.
            for (int n = 0; n < 8; ++n)
                t.On(0, 60 + v + n % 3).Off(120 * (1 + (n + v) % 3), 60 + v + n % 3);
            tracks.push_back(t.End());
        }
        const muz::ImportResult r = muz::ImportMidi(Smf(1, q, tracks), {.voices = 4});
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.tunes.size(), static_cast<size_t>(voices));
        // 125 ms divides by none of 2, 3 and 4: every count here needs the grid.
        EXPECT_EQ(r.summary.grid_ms, 10u * voices);
        // Starting from 0 works because gcd(0, x) is x, so the first entry sets the value. It runs
        // over all voices, since the slice has to divide every length in every one of them.
        uint64_t gcd = 0, first_total = 0;
        for (int v = 0; v < voices; ++v) {
            uint64_t total = 0;
            for (const auto& e : r.tunes[v].entries) {
                gcd = std::gcd(gcd, uint64_t{e.duration});
                total += e.duration;
            }
            if (v == 0) first_total = total;
            EXPECT_EQ(total, first_total);
        }
        EXPECT_EQ(gcd % voices, 0u) << gcd;
        // The slice for each voice is the common divisor over the number of voices, and it must
        // not fall below 10 ms.
        EXPECT_GE(gcd / voices, 10u) << gcd;
    }
}

}  // namespace
