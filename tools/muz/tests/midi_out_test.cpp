/*
 * Writes tunes to MIDI files in a scratch directory and checks them in three ways: as a text list
 * of events from muztest::MidoEvents, byte for byte, and by importing them again with
 * muz::ImportMidi. Each tune goes through muz::BuildTimeline first, and muz::WriteTimelineMidi
 * then gets both the tune and its timeline. The ticks in a quarter equal its length in
 * milliseconds, so every expected time can be read as milliseconds.
 */
#include "tools/muz/midi_out.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/muz/midi_in.h"
#include "tools/muz/tests/tune_files_helpers.h"
#include "tools/muz/timeline.h"

namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;

// GoogleTest makes a new fixture for each test, so each has a scratch directory of its own and
// file names may repeat from test to test.
class MidiOut : public ::testing::Test {
   protected:
    // Exports the whole tune and returns what the reader lists. It uses EXPECT throughout because
    // ASSERT cannot be used in a function that returns a value, so after a failure it still goes
    // on and returns the text. Each call writes over the file of the one before.
    std::string Write(const muz::Tune& t, const muz::MidiOptions& o,
                      muz::MidiOutcome* outcome = nullptr) {
        const std::string path = scratch_ / "out.mid";
        const muz::Timeline tl = muz::BuildTimeline(t, 0, static_cast<uint32_t>(t.entries.size()));
        const muz::MidiOutcome r = muz::WriteTimelineMidi(t, tl, o, path);
        EXPECT_EQ(r.error, "");
        if (outcome) *outcome = r;
        // Starts as a failure, so a reader that never sets it is not taken for a success.
        int status = -1;
        const std::string read = muztest::MidoEvents(path, status);
        EXPECT_EQ(status, 0) << read;
        return read;
    }
    test_support::TempDir scratch_{"muz-midi"};
};

TEST_F(MidiOut, TicksAreMillisecondsOfTheEditorsTimeline) {
    // In the first case the note of 1000 ms with staccato 3 sounds for 700 ms, from 360 to 1060,
    // and is silent for 300; the rest of 250 then brings the next note to 1610. That one lasts 13
    // ms with staccato 7: 4 ms of sound and 9 of silence, so the track ends at 1623 and not at the
    // last note off. Octave 9, pitch 3 would be key 134 and is written an octave lower, as 122.
    const struct {
        const char* what;
        std::vector<tune::MuzNote> tune;
        uint32_t quarter;
        std::string events;  // after the header line
    } cases[] = {
        {"staccato splits a note into sound and silence",
         {MakeNote(3, 10, 0, 360), MakeNote(3, 12, 3, 1000), MakeRest(250), MakeNote(4, 1, 7, 13)},
         360,
         "0 tempo 360000\n0 program 80\n0 on 69 ch 0\n360 off 69\n360 on 71 ch 0\n1060 off 71\n"
         "1610 on 72 ch 0\n1614 off 72\n1623 end\n"},
        {"a quarter of 500 ms is 500 ticks at 500,000 us",
         {MakeNote(1, 1, 0, 500), MakeNote(8, 8, 0, 250)},
         500,
         "0 tempo 500000\n0 program 80\n0 on 36 ch 0\n500 off 36\n500 on 127 ch 0\n750 off 127\n"
         "750 end\n"},
        {"markers are marker events with their digit, timeless",
         {MakeMarkerEntry('2'), MakeNote(3, 1, 0, 100), MakeMarkerEntry('9'), MakeRest(50),
          MakeMarkerEntry('0')},
         360,
         "0 tempo 360000\n0 program 80\n0 marker 2\n0 on 60 ch 0\n100 off 60\n100 marker 9\n"
         "150 marker 0\n150 end\n"},
        {"the same note twice is struck twice; staccato 10 leaves no note",
         {MakeNote(3, 3, 0, 100), MakeNote(3, 3, 0, 100), MakeNote(3, 3, 10, 100),
          MakeNote(9, 3, 0, 100)},
         360,
         "0 tempo 360000\n0 program 80\n0 on 62 ch 0\n100 off 62\n100 on 62 ch 0\n200 off 62\n"
         "300 on 122 ch 0\n400 off 122\n400 end\n"},
        {"silences of 24 s and 40 min take delta times of three and four bytes",
         [] {
             // Three rests make a delta of 24,000, over the 16,383 that two bytes hold. The 300
             // further on make 2,400,000, over the 2,097,151 of three bytes.
             std::vector<tune::MuzNote> v(3, MakeRest(8000));
             v.push_back(MakeNote(3, 1, 0, 100));
             v.insert(v.end(), 300, MakeRest(8000));
             v.push_back(MakeNote(3, 1, 0, 100));
             return v;
         }(),
         360,
         "0 tempo 360000\n0 program 80\n24000 on 60 ch 0\n24100 off 60\n2424100 on 60 ch 0\n"
         "2424200 off 60\n2424200 end\n"},
        {"a note of no time before a marker is no MIDI note either",
         {MakeNote(3, 1, 0, 0), MakeMarkerEntry('1'), MakeNote(3, 5, 0, 100)},
         360,
         "0 tempo 360000\n0 program 80\n0 marker 1\n0 on 64 ch 0\n100 off 64\n100 end\n"},
        {"above MIDI's highest G an octave lower",
         {MakeNote(8, 10, 0, 100)},
         360,
         "0 tempo 360000\n0 program 80\n0 on 117 ch 0\n100 off 117\n100 end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        muz::MidiOptions o;
        o.quarter_ms = c.quarter;
        std::string out = Write(muztest::MakeTune(c.tune), o);
        const std::string header = "ticks " + std::to_string(c.quarter) + " type 0 tracks 1\n";
        // ASSERT rather than EXPECT, because the substr below throws if the text is shorter than
        // the header line.
        ASSERT_EQ(out.substr(0, header.size()), header) << out;
        // The time signature is not among the events listed.
        EXPECT_EQ(out.substr(header.size()), c.events);
    }
}

// 74.7 hours of rests, more than one delta time can say: the note after
// them is still at its exact tick, in a file every reader takes.
TEST_F(MidiOut, SilenceBeyondTheLongestDeltaTime) {
    // 8400 * 32,000 is 268,800,000 ms, while a delta time can hold at most 268,435,455. The
    // silence therefore has to be spread over more than one delta time.
    std::vector<tune::MuzNote> entries(8400, MakeRest(32000));
    entries.push_back(MakeNote(3, 1, 0, 100));
    const muz::Tune t = muztest::MakeTune(entries);
    const std::string read = Write(t, muz::MidiOptions{});
    EXPECT_NE(read.find("\n268800000 on 60 ch 0\n268800100 off 60\n268800100 end\n"),
              std::string::npos)
        << read;
    const std::vector<uint8_t> bytes = test_support::ReadBytes(scratch_ / "out.mid");
    ASSERT_FALSE(bytes.empty());
    // Cut at 8191 ms, the silence makes 32,817 rests, which still fit in a tune, so the importer
    // has no reason to refuse the file.
    const muz::ImportResult back = muz::ImportMidi(bytes, {});
    EXPECT_EQ(back.error, "");
}

// The whole file of a short tune, as any reader takes it: a format 0
// header, tempo, 4/4, the program, the note (velocity 100, released at 64),
// the marker after it, the end.
TEST_F(MidiOut, AShortTuneByteForByte) {
    const std::string path = scratch_ / "short.mid";
    const muz::Tune t = muztest::MakeTune({MakeNote(3, 10, 0, 200), MakeMarkerEntry('3')});
    // The range ends at entry 1, which is the marker, and the bytes below still expect that marker
    // in the file.
    const muz::Timeline tl = muz::BuildTimeline(t, 0, 1);
    ASSERT_EQ(muz::WriteTimelineMidi(t, tl, muz::MidiOptions{}, path).error, "");
    // The division 0x0168 is 360 and the tempo 0x057E40 is 360,000 us, so a tick is 1 ms. The
    // track length 0x24 counts the 36 bytes after it and must change with any event added. The
    // delta 0x81 0x48 is 1 * 128 + 72 = 200, the length of the note.
    const std::vector<uint8_t> want = {
        'M',  'T',  'h', 'd', 0, 0,    0,    6, 0,    0,    0,    1,    0x01, 0x68, 'M',
        'T',  'r',  'k', 0,   0, 0,    0x24, 0, 0xFF, 0x51, 3,    0x05, 0x7E, 0x40, 0,
        0xFF, 0x58, 4,   4,   2, 24,   8,    0, 0xC0, 80,   0,    0x90, 69,   100,  0x81,
        0x48, 0x80, 69,  64,  0, 0xFF, 0x06, 1, '3',  0,    0xFF, 0x2F, 0};
    EXPECT_EQ(test_support::ReadBytes(path), want);
}

TEST_F(MidiOut, TheOutcomeCountsWhatWasWritten) {
    muz::MidiOutcome r;
    muz::MidiOptions o;
    o.program = 19;
    const std::string out =
        Write(muztest::MakeTune({MakeNote(3, 1, 10, 100), MakeNote(8, 12, 0, 10),
                                 MakeMarkerEntry('5'), MakeNote(2, 2, 2, 20)}),
              o, &r);
    // The first note has staccato 10 and never sounds, so it is counted as silent and not among
    // the notes. Octave 8, pitch 12 would be key 131, so it is moved down and still counts as
    // written.
    EXPECT_EQ(r.notes, 2u);
    EXPECT_EQ(r.silent_notes, 1u);
    EXPECT_EQ(r.moved_down, 1u);
    EXPECT_EQ(r.markers, 1u);
    EXPECT_NE(out.find("0 program 19\n"), std::string::npos) << out;
}

// Notes the editor plays for no time are counted one by one, whatever
// makes them silent: ten of 0 ms in a row are one tone change but ten notes.
TEST_F(MidiOut, NotesOfNoTimeAreCountedByEntry) {
    std::vector<tune::MuzNote> entries(10, MakeNote(3, 1, 0, 0));
    entries.push_back(MakeRest(100));
    entries.push_back(MakeNote(3, 5, 10, 200));   // staccato 10
    entries.push_back(MakeNote(3, 5, 0, 40000));  // past 32,767 ms: no time
    entries.push_back(MakeNote(3, 8, 9, 100));    // sounds 10 ms
    muz::MidiOutcome r;
    Write(muztest::MakeTune(entries), {}, &r);
    // Ten notes of 0 ms, one with staccato 10 and one that is too long.
    EXPECT_EQ(r.silent_notes, 12u);
    EXPECT_EQ(r.notes, 1u);
}

TEST_F(MidiOut, ATuneOfStaccatoZeroComesBackFromItsMidiFile) {
    // The tune keeps to what survives the trip: staccato 0, no length above 8191 ms, which the
    // importer would split, and no two rests in a row, which would come back as one. The two equal
    // notes of 17 ms must stay two.
    std::vector<tune::MuzNote> entries = {
        MakeNote(3, 10, 0, 360), MakeRest(180),           MakeMarkerEntry('3'),
        MakeNote(1, 1, 0, 8191), MakeNote(8, 7, 0, 17),   MakeNote(8, 7, 0, 17),
        MakeNote(5, 12, 0, 1),   MakeNote(2, 6, 0, 4321), MakeRest(90),
        MakeMarkerEntry('8'),    MakeNote(4, 4, 0, 45)};
    // Octaves 1 to 7: MIDI ends at G of octave 8. Enough notes for a track
    // chunk past 64 KiB, whose length takes all four bytes.
    for (int i = 0; i < 12000; ++i)
        entries.push_back(MakeNote(1 + i % 7, 1 + i % 12, 0, 10 + i * 7 % 500));
    // A closing rest has no note after it, so it comes back only if the end event of the track
    // carries the silence.
    entries.push_back(MakeRest(700));
    const muz::Tune t = muztest::MakeTune(entries);
    // The tempo is the quarter times 1000 us and the division is the quarter itself, so a tick is
    // exactly 1 ms for each of these values and nothing is rounded on the way back.
    for (uint32_t quarter : {360u, 500u, 64u, 8191u}) {
        SCOPED_TRACE(quarter);
        muz::MidiOptions o;
        o.quarter_ms = quarter;
        const std::string path = scratch_ / "round.mid";
        const muz::Timeline tl = muz::BuildTimeline(t, 0, static_cast<uint32_t>(t.entries.size()));
        ASSERT_EQ(muz::WriteTimelineMidi(t, tl, o, path).error, "");
        const std::vector<uint8_t> bytes = test_support::ReadBytes(path);
        ASSERT_GT(bytes.size(), 65536u);
        const muz::ImportResult r = muz::ImportMidi(bytes, {});
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.tunes.size(), 1u);
        const muz::Tune& back = r.tunes[0];
        // Sizes are asserted first, since the loop indexes both lists by the same i.
        ASSERT_EQ(back.entries.size(), t.entries.size());
        for (size_t i = 0; i < t.entries.size(); ++i) {
            EXPECT_EQ(back.entries[i].octave, t.entries[i].octave) << i;
            EXPECT_EQ(back.entries[i].pitch_staccato, t.entries[i].pitch_staccato) << i;
            EXPECT_EQ(back.entries[i].duration, t.entries[i].duration) << i;
        }
        for (int m = 0; m < 10; ++m) EXPECT_EQ(back.markers.pos[m], t.markers.pos[m]) << m;
    }
}

}  // namespace
