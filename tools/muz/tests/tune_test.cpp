// The tune side of muz: the file layout, Examine's figures and the merge
// problems, the timeline through PlayEntry and its square wave.
#include <gtest/gtest.h>

#include "platform/sound/square_wave.h"
#include "tests/support/files.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tools/muz/muz_tune.h"
#include "tools/muz/tests/tune_files_helpers.h"
#include "tools/muz/timeline.h"
#include "tools/muz/tune_info.h"
#include "tools/muz/wav_out.h"
#include "tune/core/tone.h"

namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;

// The byte checks pin the file layout, and encoding the decoded tune a second time shows that the
// entries and the hand-set header fields come through a round trip.
TEST(MuzFile, DecodesWhatItEncodesAndRefusesShortFiles) {
    muz::Tune t =
        muztest::MakeTune({MakeNote(3, 10, 4, 0x1234), MakeMarkerEntry('6'), MakeRest(0xFFFF)});
    t.info.field2 = 0xBEEF;
    t.info.rest[11] = 0x77;
    const std::vector<uint8_t> bytes = muz::EncodeMuz(t);
    // The header takes 36 bytes and an entry 4, so three entries add 12.
    ASSERT_EQ(bytes.size(), 36u + 12);
    // The header opens with the 16-bit marker positions, so marker 6 sits at byte 6 * 2 = 12. Ten
    // of them fill 20 bytes, which puts the count at byte 20.
    EXPECT_EQ(bytes[12], 1);  // marker 6 at entry 1, little-endian
    EXPECT_EQ(bytes[13], 0);
    EXPECT_EQ(bytes[20], 3);  // count
    // The second byte of an entry packs two values: pitch 10 (0xA) in the high half and the note's
    // third argument, 4, in the low half. The duration 0x1234 follows, low byte first.
    EXPECT_EQ(bytes[36 + 1], 0xA4);
    EXPECT_EQ(bytes[36 + 2], 0x34);
    EXPECT_EQ(bytes[36 + 3], 0x12);
    std::vector<uint8_t> longer = bytes;
    longer.push_back(9);  // a partial record at the end is ignored
    muz::Tune back;
    std::string error;
    ASSERT_TRUE(muz::DecodeMuz(longer, back, error)) << error;
    ASSERT_EQ(back.entries.size(), 3u);
    // The result must equal bytes, not longer: the stray ninth is dropped, while 0xBEEF in field2
    // and 0x77 in rest have to survive. Either one lost in decoding would show here.
    EXPECT_EQ(muz::EncodeMuz(back), bytes);
    EXPECT_TRUE(muz::MarkerValid(back, 6));
    // No marker entry for 0 was put into the tune, so its header slot must not pass as valid.
    EXPECT_FALSE(muz::MarkerValid(back, 0));
    // Read again from a shorter file whose header names an entry past its
    // end: that marker is not set, whatever the tune read before held there.
    muz::Tune cut = muztest::MakeTune({MakeNote(3, 10, 4, 100), MakeMarkerEntry('6')});
    // Entry 1 is the marker entry that the resize below cuts off. The header goes on naming it.
    cut.markers.pos[6] = 1;
    std::vector<uint8_t> cut_bytes = muz::EncodeMuz(cut);
    // Only entry 0 is left, so position 1 now equals the entry count: the smallest index that is
    // out of range.
    cut_bytes.resize(36 + 4);
    // The decode goes into back on purpose, which still holds three entries with marker 6 at entry
    // 1. If old entries stayed behind, the marker would look valid.
    ASSERT_TRUE(muz::DecodeMuz(cut_bytes, back, error)) << error;
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_FALSE(muz::MarkerValid(back, 6));
    // One further past the end, so the range test must hold for more than the index equal to the
    // entry count.
    back.markers.pos[6] = 2;
    EXPECT_FALSE(muz::MarkerValid(back, 6));
    // One byte less than the header needs. The message must name the smallest size, 36.
    EXPECT_FALSE(muz::DecodeMuz(std::vector<uint8_t>(35, 0xFF), back, error));
    EXPECT_NE(error.find("at least 36"), std::string::npos);
}

TEST(MuzFile, ExamineFiguresAsTheEditorComputesThem) {
    // In each row gcd * length = total, since length counts steps of the GCD. {300, 200, 100}
    // gives 3 + 2 + 1 = 6 steps of 100 ms. 7919 and 7907 share no factor, so the GCD is 1 and the
    // length is the plain sum. Markers and zero durations add nothing. 65534 * 70000 =
    // 4,587,380,000 is above 4,294,967,295, so 32-bit sums would wrap.
    const struct {
        std::vector<uint16_t> durations;  // 0xFFFF here = a marker entry
        uint16_t gcd;
        uint64_t length, total;
        std::size_t repeats = 1;  // the durations, so many times over
    } cases[] = {
        {{300, 200, 100}, 100, 6, 600},
        {{360, 240}, 120, 5, 600},
        {{0xFFFF, 0xFFFF}, 0, 0, 0},
        {{0, 300, 0, 200}, 100, 5, 500},
        {{}, 0, 0, 0},
        {{7919, 7907}, 1, 15826, 15826},
        {{65534, 65534}, 65534, 2, 131068},
        // Files of more entries than a tune holds: past 32 bits.
        {{65534}, 65534, 70000, 4587380000, 70000},
        {{65533, 2}, 1, 4587450000, 4587450000, 70000},
    };
    for (const auto& c : cases) {
        std::vector<tune::MuzNote> entries;
        // The whole list is repeated in order, so {65533, 2} becomes 140,000 entries and the two
        // durations keep alternating.
        for (std::size_t r = 0; r < c.repeats; ++r)
            for (uint16_t d : c.durations)
                entries.push_back(d == 0xFFFF ? MakeMarkerEntry('1') : MakeNote(2, 2, 0, d));
        const muz::ExamineFigures x = muz::ExamineTune(entries);
        EXPECT_EQ(x.gcd, c.gcd);
        EXPECT_EQ(x.length, c.length);
        EXPECT_EQ(x.total_ms, c.total);
    }
}

TEST(MuzFile, InfoNamesTheFactsAndTheFirstMergeProblems) {
    // Each row lists pieces that must occur somewhere in the text; other lines may stand around
    // them. The GCD rows follow from the lengths: 30 and 45 give 15, too small for two voices at
    // 10 ms each, while 30 and 60 give 30, enough for three. Seven rests of 8000 ms and one of
    // 3999 make 59,999 ms, which must not round up to a minute.
    const struct {
        const char* what;
        muz::Tune tune;
        std::vector<std::string> says;
    } cases[] = {
        {"mixed lengths",
         muztest::MakeTune({MakeNote(3, 10, 0, 300), MakeMarkerEntry('4'), MakeRest(150),
                            MakeNote(1, 1, 0, 300)}),
         {"entries: 4 (2 notes, 1 rests, 1 markers)", "markers: 4 at entry 1",
          "pitch range: C1 to A3", "GCD=150  length=5  total length=750 ms",
          "entry 2 is 150 ms, entry 0 is 300 ms", "Fugue merge (F5)"}},
        {"one length, GCD fine",
         muztest::MakeTune({MakeNote(8, 12, 0, 200), MakeNote(1, 2, 0, 200)}),
         {"pitch range: C#1 to B8", "merge: no problems found"}},
        {"a small GCD",
         muztest::MakeTune({MakeNote(3, 1, 0, 30), MakeNote(3, 1, 0, 45)}),
         {"GCD of 15 ms", "20 ms for two voices"}},
        {"a GCD for three voices",
         muztest::MakeTune({MakeNote(3, 1, 0, 30), MakeNote(3, 1, 0, 60)}),
         {"takes at most 3 voices"}},
        {"a note of 0 ms",
         muztest::MakeTune({MakeNote(3, 1, 0, 100), MakeNote(3, 1, 0, 0)}),
         {"entry 1 lasts 0 ms"}},
        {"the lowest note first",
         muztest::MakeTune(
             {MakeNote(3, 1, 0, 100), MakeNote(3, 3, 0, 100), MakeNote(3, 2, 0, 100)}),
         {"pitch range: C3 to D3 ("}},
        {"octaves outside 1 to 8",
         muztest::MakeTune({MakeNote(0, 1, 0, 100), MakeNote(1, 1, 0, 100), MakeNote(8, 12, 0, 100),
                            MakeNote(9, 1, 0, 100)}),
         {"; 2 notes lie outside octaves 1 to 8 and sound at the nearest"}},
        {"a minute less a millisecond",
         muztest::MakeTune({MakeRest(8000), MakeRest(8000), MakeRest(8000), MakeRest(8000),
                            MakeRest(8000), MakeRest(8000), MakeRest(8000), MakeRest(3999)}),
         {"total length=59999 ms (0:59.999)"}},
        {"only markers",
         muztest::MakeTune({MakeMarkerEntry('1')}),
         {"pitch range: no notes", "nothing to take"}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the rows share the same checks.
        SCOPED_TRACE(c.what);
        const std::string text = muz::InfoText("T.MUZ", c.tune);
        for (const std::string& s : c.says)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    }
    // The header is made to disagree with the entries in two ways: it counts 1 where there are 2,
    // and marker 5 names entry 1, which is a note.
    muz::Tune appended = muztest::MakeTune({MakeNote(3, 1, 0, 100), MakeNote(3, 1, 0, 100)});
    appended.info.count = 1;
    appended.markers.pos[5] = 1;
    const std::string text = muz::InfoText("A.MUZ", appended);
    EXPECT_NE(text.find("note: the header counts 1 entries but the file holds 2"),
              std::string::npos)
        << text;
    // The merges count the entries: a stale header is no merge problem.
    EXPECT_NE(text.find("both merges go by the entries"), std::string::npos) << text;
    // The wrong count belongs among the notes and must not turn up as a merge problem. Both notes
    // last 100 ms, so the merge check itself has nothing to report.
    EXPECT_EQ(text.find("goes by the header"), std::string::npos) << text;
    EXPECT_NE(text.find("merge: no problems found"), std::string::npos) << text;
    EXPECT_NE(text.find("marker 5 of the header names entry 1"), std::string::npos) << text;
    // A header that names an entry past the end (a file cut short).
    appended.markers.pos[3] = 2;
    // 65534 is far past the end, yet it is reported as a position and not taken for the value that
    // means unset.
    appended.markers.pos[4] = 0xFFFE;
    // Position 0 is a real index, so it counts as set and is reported too, because entry 0 is a
    // note.
    appended.markers.pos[9] = 0;
    const std::string past = muz::InfoText("A.MUZ", appended);
    EXPECT_NE(past.find("marker 3 of the header names entry 2, which is not its marker entry"),
              std::string::npos)
        << past;
    EXPECT_NE(past.find("marker 4 of the header names entry 65534"), std::string::npos) << past;
    EXPECT_NE(past.find("marker 9 of the header names entry 0"), std::string::npos) << past;

    // Entries the editor plays for no time: one rule, said once.
    const std::string longs =
        muz::InfoText("L.MUZ", muztest::MakeTune({MakeNote(3, 1, 0, 100), MakeNote(3, 1, 0, 40000),
                                                  MakeRest(32768), MakeNote(3, 1, 0, 32767)}));
    // Of the four entries only 40000 and 32768 count. 32767 is the largest length that still fits
    // a signed 16-bit number, so it is left out.
    EXPECT_NE(longs.find("note: 2 entries of 32,768 ms or more: MELODECK plays each as no time"),
              std::string::npos)
        << longs;
}

TEST(MuzTimeline, TheEditorsPlayEntryGivesTheTimes) {
    // The entries cover the special cases in turn: a shortened note, a marker, a rest, an octave
    // below the range, pitch 0, an octave above the range with a large third argument, and a
    // length that is negative as a signed 16-bit number.
    const muz::Tune t = muztest::MakeTune(
        {MakeNote(3, 10, 3, 1000), MakeMarkerEntry('1'), MakeRest(250), MakeNote(0, 1, 0, 40),
         MakeNote(3, 0, 0, 500), MakeNote(9, 12, 12, 60), MakeNote(2, 2, 0, 40000)});
    // The last index, 99, is well past the seven entries, so the range must end with the tune.
    const muz::Timeline tl = muz::BuildTimeline(t, 0, 99);
    const uint32_t a3 = tune::ToneFrequency(10, 3), c1 = tune::ToneFrequency(1, 1),
                   b8 = tune::ToneFrequency(12, 8), cs2 = tune::ToneFrequency(2, 2);
    // The steps are copied into pairs so that one comparison covers times and frequencies, with
    // order and repeated steps included.
    std::vector<std::pair<uint64_t, uint32_t>> tones;
    for (const auto& s : tl.tones) tones.emplace_back(s.ms, s.hz);
    // A duration over 32767 is negative as PlayEntry takes it: the tone is
    // left on and no time passes.
    EXPECT_EQ(tones, (std::vector<std::pair<uint64_t, uint32_t>>{{0, a3},
                                                                 {700, 0},
                                                                 {1000, 0},
                                                                 {1250, c1},
                                                                 {1290, 0},
                                                                 {1290, b8},
                                                                 {1290, 0},
                                                                 {1350, cs2},
                                                                 {1350, 0}}));
    // Only 1000 + 250 + 40 + 60 ms pass. The note of pitch 0 and the one of 40000 ms add nothing,
    // though both have a duration stored.
    EXPECT_EQ(tl.end_ms, 1350u);
    // Entries that take no time still get a span, so a span's index is the entry's index. The
    // marker's span starts and ends at 1000.
    ASSERT_EQ(tl.spans.size(), 7u);
    EXPECT_EQ(tl.spans[1].start_ms, 1000u);
    EXPECT_EQ(tl.spans[1].end_ms, 1000u);
    EXPECT_EQ(tl.spans[4].start_ms, tl.spans[4].end_ms);  // pitch 0: no time
    // Both ends of the range are included, and time starts again from 0: entries 2 and 3 last 250
    // + 40 = 290 ms. The first step is silence because entry 2 is a rest.
    const muz::Timeline part = muz::BuildTimeline(t, 2, 3);
    EXPECT_EQ(part.end_ms, 290u);
    EXPECT_EQ(part.tones.front().hz, 0u);
}

TEST(MuzTimeline, TheWaveHasEveryChangeOnItsSample) {
    // The third argument 5 stops the first tone halfway, at 50 ms. With the rest up to 110 ms and
    // the last note of 3 ms, the tune ends at 113 ms.
    const muz::Tune t =
        muztest::MakeTune({MakeNote(3, 10, 5, 100), MakeRest(10), MakeNote(8, 12, 0, 3)});
    const muz::Timeline tl = muz::BuildTimeline(t, 0, 2);
    // 44100 is the awkward rate: 113 ms is 4983.3 samples there, so the rounding of SampleAt
    // matters. At 48000 and 8000 the changes fall on whole samples.
    for (uint32_t rate : {48000u, 44100u, 8000u}) {
        SCOPED_TRACE(rate);
        const uint64_t n = muz::SampleCount(tl, rate);
        // SampleAt takes microseconds, hence 113000 for 113 ms. At 8000 Hz that is 904 samples.
        EXPECT_EQ(n, sound::SampleAt(113000, rate));
        std::vector<int16_t> got(n);
        muz::RenderTimeline(tl, rate, got.data(), n);
        // Worked out apart with the backend's own wave: each change at its sample.
        std::vector<int16_t> want(n);
        // One wave object serves the four stretches, so whatever state it carries goes on from one
        // to the next, as it does inside RenderTimeline.
        sound::SquareWave w;
        w.rate_hz = rate;
        const std::pair<uint64_t, uint32_t> changes[] = {
            {0, tune::ToneFrequency(10, 3)}, {50, 0}, {110, tune::ToneFrequency(12, 8)}, {113, 0}};
        for (size_t i = 0; i < 4; ++i) {
            const uint64_t from = sound::SampleAt(changes[i].first * 1000, rate);
            // The last change has no successor and runs to the end of the buffer. It falls on
            // sample n itself, so that stretch is empty.
            const uint64_t to = i + 1 < 4 ? sound::SampleAt(changes[i + 1].first * 1000, rate) : n;
            sound::SetWaveTone(w, changes[i].second);
            sound::RenderWave(w, want.data() + from, to - from);
        }
        EXPECT_EQ(got, want);
        // Checked without the reference wave, so an error common to both renderings would still
        // show. At 48 kHz the silence covers samples 2400 to 5279.
        const uint64_t silent_from = sound::SampleAt(50000, rate),
                       silent_to = sound::SampleAt(110000, rate);
        for (uint64_t i = silent_from; i < silent_to; ++i) ASSERT_EQ(got[i], 0) << i;
        EXPECT_NE(got[0], 0);
    }
}

TEST(MuzWav, ATuneTooLongForOneWavFileIsRefusedAndNothingWritten) {
    // 63,487 rests of 8,191 ms last 144 hours: at 48 kHz that is past the
    // 4 GiB a WAV header can count, so the header would lie.
    std::vector<tune::MuzNote> rests(muz::kMaxEntries, MakeRest(tune::kMaxDuration));
    const muz::Timeline tl = muz::BuildTimeline(muztest::MakeTune(rests), 0, muz::kMaxEntries - 1);
    // Makes sure that no rest was dropped or cut short, since the refusals below depend on the
    // full length of 520,022,017 ms.
    ASSERT_EQ(tl.end_ms, uint64_t{muz::kMaxEntries} * tune::kMaxDuration);
    test_support::TempDir dir("muz-wav");
    // A file already at the path shows that the refusal comes before anything there is replaced.
    const std::string kept = dir / "kept.wav";
    ASSERT_TRUE(test_support::WriteText(kept, "an older file"));
    std::string error;
    EXPECT_FALSE(muz::WriteTimelineWav(tl, 48000, kept, error));
    EXPECT_NE(error.find("the tune lasts 144 hours or more"), std::string::npos) << error;
    EXPECT_NE(error.find("try a lower --rate"), std::string::npos) << error;
    EXPECT_EQ(test_support::ReadText(kept), "an older file");
    const std::string fresh = dir / "fresh.wav";
    // Even 8 kHz is too much for this tune: about 4.16 billion samples of 2 bytes are 8.3 GB.
    EXPECT_FALSE(muz::WriteTimelineWav(tl, 8000, fresh, error));
    EXPECT_FALSE(test_support::Exists(fresh)) << "a refused WAV file was left behind";
    // Exactly four hours at the highest rate: past 4 GiB too, and said in whole hours.
    const std::vector<tune::MuzNote> hours(1800, MakeRest(8000));
    // 1800 rests of 8 s are 14,400 s, and at 192,000 samples of 2 bytes a second that makes
    // 5,529,600,000 bytes.
    EXPECT_FALSE(muz::WriteTimelineWav(muz::BuildTimeline(muztest::MakeTune(hours), 0, 1799),
                                       192000, fresh, error));
    EXPECT_NE(error.find("the tune lasts 4 hours or more, too long for one WAV file at 192000 Hz"),
              std::string::npos)
        << error;
    EXPECT_FALSE(test_support::Exists(fresh));
}

// A WAV that does not fit on the disk is a failure that says why, and
// leaves the old file whole and no part of the new one.
TEST(MuzWav, AWavTheDiskHasNoRoomForKeepsTheOldFile) {
    test_support::TempDir dir("muz-wav");
    test_support::SmallDisk disk;
    std::string why;
    // Mounting may not be possible where the test runs. That skips the test with the reason and
    // does not fail it.
    if (!disk.Mount(dir / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::string target = dir / "disk/song.wav";
    ASSERT_TRUE(test_support::WriteText(target, "an older file"));
    // Ten seconds at 8 kHz: 160,000 bytes of samples.
    const muz::Timeline tl =
        muz::BuildTimeline(muztest::MakeTune({MakeNote(3, 10, 0, 5000), MakeRest(5000)}), 0, 1);
    std::string error;
    EXPECT_FALSE(muz::WriteTimelineWav(tl, 8000, target, error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(test_support::ReadText(target), "an older file");
    // The listing must hold nothing but the old file, so a leftover partial or temporary file
    // would fail here.
    EXPECT_EQ(test_support::ListFolder(dir / "disk"), std::vector<std::string>{"song.wav"});
    // What fits is written whole.
    ASSERT_TRUE(muz::WriteTimelineWav(muz::BuildTimeline(muztest::MakeTune({MakeRest(1000)}), 0, 0),
                                      8000, target, error))
        << error;
    // One second at 8 kHz is 8000 samples of 2 bytes, after a WAV header of 44 bytes.
    EXPECT_EQ(test_support::ReadBytes(target).size(), 44u + 16000);
}

}  // namespace
