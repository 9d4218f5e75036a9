// melodeck in a real kitty window under Xvfb, keys held and released with
// xdotool: what is played live is recorded with its lengths and plays back
// with the same pitches, as the speaker's WAV copy shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "tests/melodeck/kitty_session.h"
#include "tests/melodeck/muz_entries.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav.h"
#include "tests/support/x_display.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

double Hz(int octave, int pitch) {
    return 440.0 * std::pow(2.0, (octave - 3) + (pitch - 10) / 12.0);
}
// Waits until the speaker's WAV copy holds at least `tones` tones (steady
// pitches when `runs`, else sounds between silences) and ends in silence:
// the copy lags the speaker, so what was to be played has been played.
bool Heard(const std::string& wav_path, std::size_t tones, bool runs) {
    return WaitFor(
        [&] {
            Wav wav;
            if (!ReadWav(wav_path, wav) || wav.samples.empty() || wav.samples.back() != 0)
                return false;
            return (runs ? ToneRuns(wav) : Segments(wav)).size() >= tones;
        },
        30000);
}

double Ms(std::size_t samples, uint32_t rate) {
    return samples * 1000.0 / rate;
}

TEST_F(MelodeckInKitty, HeldKeysAreRecordedWithTheirLengthsAndPlayBack) {
    ASSERT_NO_FATAL_FAILURE(OpenPiano());

    Key("Home");  // recording on
    usleep(150000);
    Hold("q", 300);  // C two octaves up: octave 5
    usleep(200000);
    Hold("w", 400);  // D
    usleep(100000);
    Key("Home");  // recording off
    usleep(100000);
    Key("Insert");  // plays about a second
    ASSERT_TRUE(Heard(dir + "/speaker.wav", 4, false)) << "the playback ends";
    Key("End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    Key("Return");
    ASSERT_TRUE(ScreenHas("Save current tune?"));  // the recorded tune is not saved
    Key("n");
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir + "/exit").empty(); }, 30000));
    EXPECT_EQ(ReadText(dir + "/exit"), "0\n");

    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/speaker.wav", wav));
    std::vector<Segment> seg = Segments(wav);
    ASSERT_EQ(seg.size(), 4u) << "two notes live, two played back";
    const double want_hz[] = {Hz(5, 1), Hz(5, 3), Hz(5, 1), Hz(5, 3)};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(seg[i].hz, want_hz[i], want_hz[i] * 0.01) << "segment " << i;

    const uint32_t rate = wav.rate_hz;
    const double step_ms = 10;  // the clock's step
    for (int i = 0; i < 2; ++i) {
        double live = Ms(seg[i].length, rate);
        double played = Ms(seg[i + 2].length, rate);
        // Recorded lengths are whole clock steps, played exactly.
        EXPECT_NEAR(std::fmod(played + 0.5, step_ms), 0.5, 0.2)
            << "note " << i << " played " << played;
        EXPECT_NEAR(played, live, step_ms + 1) << "note " << i;
    }
    // The rest between the two notes is recorded too.
    double live_gap = Ms(seg[1].first - (seg[0].first + seg[0].length), rate);
    double played_gap = Ms(seg[3].first - (seg[2].first + seg[2].length), rate);
    EXPECT_NEAR(played_gap, live_gap, step_ms + 1);
    EXPECT_GT(live_gap, 100);
}

TEST_F(MelodeckInKitty, ChordsRepeatsAndLegatoAsOnAPc) {
    ASSERT_NO_FATAL_FAILURE(OpenPiano());
    Key("Down");
    Key("Down");  // octave 1: Q, E and T give C, E and G of octave 3
    ASSERT_TRUE(ScreenHas("Octave │1│")) << ScreenText();

    Key("Home");
    usleep(150000);
    X("keydown q");  // C sounds
    usleep(300000);
    X("keydown e");  // waits for Q
    usleep(300000);
    X("keyup q");  // E takes over
    usleep(300000);
    X("keyup e");
    usleep(300000);
    Hold("t", 1500);  // long enough for the keyboard to repeat it
    usleep(300000);
    Key("Scroll_Lock");  // legato on
    Hold("q", 200);      // C goes on after the release...
    usleep(400000);
    Hold("e", 200);  // ...until E
    usleep(200000);
    Key("Home");         // recording off: E's note ends here
    Key("Scroll_Lock");  // legato off stops the tone
    usleep(200000);
    Key("Insert");
    ASSERT_TRUE(Heard(dir + "/speaker.wav", 10, true)) << "the playback ends";
    Key("F2");
    ASSERT_TRUE(ScreenHas("What name?")) << ScreenText();
    X("type take");
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/TAKE.MUZ").size() >= 36 + 7 * 4; }, 30000));
    Key("End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir + "/exit").empty(); }, 30000));
    EXPECT_EQ(ReadText(dir + "/exit"), "0\n");

    // The tune: the chord as two notes, the held key as one, two rests, the
    // legato pair. Pitch bytes: C 0x10, E 0x50, G 0x80, rest 0xD0.
    std::vector<MuzEntry> tune = MuzEntries(ReadText(dir + "/TAKE.MUZ"));
    const int want_pitch[] = {0x10, 0x50, 0xD0, 0x80, 0xD0, 0x10, 0x50};
    ASSERT_EQ(tune.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tune[i].pitch_byte, want_pitch[i]) << "entry " << i;
        EXPECT_EQ(tune[i].octave, want_pitch[i] == 0xD0 ? 1 : 3) << "entry " << i;
    }
    EXPECT_GE(tune[3].ms, 1500) << "a repeat must not split the held note";

    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/speaker.wav", wav));
    std::vector<Segment> runs = ToneRuns(wav);
    ASSERT_EQ(runs.size(), 10u) << "five tones live, five played back";
    const int notes[] = {0, 1, 3, 5, 6};  // the entries that sound
    const double want_hz[] = {Hz(3, 1), Hz(3, 5), Hz(3, 8), Hz(3, 1), Hz(3, 5)};
    const uint32_t rate = wav.rate_hz;
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(runs[i].hz, want_hz[i % 5], want_hz[i % 5] * 0.01) << "run " << i;
    // Live, the chord and the legato pair hand over without a gap.
    for (int i : {0, 3}) {
        double gap_ms = Ms(runs[i + 1].first - (runs[i].first + runs[i].length), rate);
        EXPECT_LT(gap_ms, 10) << "run " << i;
    }
    // In the chord C sounded on through E's press (300 ms in) until Q's
    // release (600 ms); legato held the second C past its 200 ms key until E.
    EXPECT_GT(Ms(runs[0].length, rate), 500);
    EXPECT_GT(Ms(runs[3].length, rate), 450);
    // Recorded lengths are the live ones to within a clock step (10 ms),
    // and play back as recorded. The last note ended when recording did,
    // before legato stopped its tone.
    const double step_ms = 10, seam_ms = 5;  // the half-waves at a change of pitch
    for (int i = 0; i < 5; ++i) {
        double live = Ms(runs[i].length, rate), played = Ms(runs[i + 5].length, rate);
        int ms = tune[notes[i]].ms;
        if (i < 4) {
            EXPECT_NEAR(ms, live, step_ms + seam_ms) << "note " << i;
        }
        EXPECT_LE(ms, live + step_ms + seam_ms) << "note " << i;
        EXPECT_NEAR(played, ms, seam_ms) << "note " << i;
    }
}

// On a French (AZERTY) or German (QWERTZ) layout the piano's keys are the
// keys in the US places, as a PC's scan codes follow the key's place: the
// physical keys (xdotool by keycode) play the notes drawn on the screen,
// while a file name typed at F2 keeps the layout's letters.
struct LayoutRow {
    const char* layout;
    int keycodes[2];  // X keycodes of the keys held, in turn
    int octave_pitch[2][2];
    const char* file;  // the same two keys typed as the name
};

class MelodeckInKittyLayouts : public MelodeckInKitty,
                               public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(MelodeckInKittyLayouts, KeysPlayByTheirPlaceAndTypeTheirLetters) {
    const LayoutRow& row = GetParam();
    ASSERT_TRUE(SetLayout(row.layout));
    ASSERT_NO_FATAL_FAILURE(OpenPiano());
    Key("Home");
    usleep(100000);
    for (int code : row.keycodes) {
        Hold(std::to_string(code), 200);
        usleep(100000);
    }
    Key("Home");
    Key("F2");
    ASSERT_TRUE(ScreenHas("What name?")) << ScreenText();
    X("key " + std::to_string(row.keycodes[0]) + " " + std::to_string(row.keycodes[1]));
    Key("Return");
    const std::string path = dir + "/" + row.file;
    ASSERT_TRUE(WaitFor([&] { return ReadText(path).size() >= 36 + 2 * 4; }, 30000))
        << row.file << "\n"
        << ScreenText();
    std::vector<MuzEntry> notes;
    for (const MuzEntry& e : MuzEntries(ReadText(path)))
        if ((e.pitch_byte >> 4) != 13) notes.push_back(e);
    ASSERT_EQ(notes.size(), 2u) << row.layout;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(notes[i].octave, row.octave_pitch[i][0]) << row.layout << " note " << i;
        EXPECT_EQ(notes[i].pitch_byte >> 4, row.octave_pitch[i][1]) << row.layout << " note " << i;
        EXPECT_GE(notes[i].ms, 150) << row.layout << " note " << i;
    }
    Key("End");
    ASSERT_TRUE(ScreenHas("Really quit?"));
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir + "/exit").empty(); }, 30000));
    EXPECT_EQ(ReadText(dir + "/exit"), "0\n");
}

// Keycodes 24, 25: the places of Q and W (C and D two octaves up), which
// type a and z in French. 29, 52: the places of Y and Z (A two octaves up,
// G of the lower row), which type z and y in German.
INSTANTIATE_TEST_SUITE_P(Layouts, MelodeckInKittyLayouts,
                         ::testing::Values(LayoutRow{"fr", {24, 25}, {{5, 1}, {5, 3}}, "AZ.MUZ"},
                                           LayoutRow{"de", {29, 52}, {{5, 10}, {3, 8}}, "ZY.MUZ"}),
                         [](const ::testing::TestParamInfo<LayoutRow>& info) {
                             return std::string(info.param.layout);
                         });

}  // namespace
}  // namespace melodeck_e2e
