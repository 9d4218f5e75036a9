// melodeck in its own window under Xvfb, keys pressed and released by
// keycode: chords, a held note, repeated presses and legato are recorded as
// played, under a US and a French layout alike (keys by position), and
// closing the window is a break.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/melodeck/window_session.h"
#include "tests/support/files.h"
#include "tests/support/wav.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

struct MuzEntry {
    int octave, pitch_byte, ms;
};
std::vector<MuzEntry> MuzEntries(const std::string& bytes) {
    std::vector<MuzEntry> out;
    auto u8 = [&](std::size_t at) { return static_cast<uint8_t>(bytes[at]); };
    if (bytes.size() < 36) return out;
    const std::size_t count = u8(20) | u8(21) << 8;  // the first word of the tune information
    for (std::size_t i = 0; i < count && 36 + 4 * i + 4 <= bytes.size(); ++i) {
        const std::size_t at = 36 + 4 * i;
        out.push_back({u8(at), u8(at + 1), u8(at + 2) | u8(at + 3) << 8});
    }
    return out;
}

double Ms(std::size_t samples, uint32_t rate) {
    return samples * 1000.0 / rate;
}

constexpr int kC = 0x10, kD = 0x30, kE = 0x50, kG = 0x80, kRest = 0xD0;

class MelodeckWindowKeys : public MelodeckInWindow,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(MelodeckWindowKeys, EveryPressAndReleaseIsRecordedAsPlayed) {
    ASSERT_NO_FATAL_FAILURE(Start("", GetParam()));
    ASSERT_NO_FATAL_FAILURE(OpenPiano());
    Tap(keycode::kDown);
    Tap(keycode::kDown);  // octave 1: Q, W, E, T give C, D, E, G of octave 3
    ASSERT_TRUE(
        ScreenHas("Octave \xB3"
                  "1"))
        << ScreenText();

    Tap(keycode::kHome);  // recording on
    ASSERT_TRUE(ScreenHas("Rec")) << ScreenText();
    // A chord of three: the oldest key sounds, the next takes over at its release.
    Down(keycode::kQ);
    Down(keycode::kE);
    Down(keycode::kT);
    usleep(300000);
    Up(keycode::kQ);
    usleep(300000);
    Up(keycode::kE);
    usleep(300000);
    Up(keycode::kT);
    usleep(300000);
    // Held past the typematic delay: one note however often the key repeats.
    Hold(keycode::kW, 1200);
    usleep(300000);
    // Pressed again and again, 0.2 s apart: each press a note.
    for (int i = 0; i < 4; ++i) {
        Hold(keycode::kE, 100);
        usleep(100000);
    }
    usleep(200000);
    // Legato: each note sounds on until the next key.
    Tap(keycode::kScrollLock);
    for (int code : {keycode::kQ, keycode::kE, keycode::kT}) {
        Hold(code, 150);
        usleep(150000);
    }
    Tap(keycode::kHome);        // recording off ends the last note
    Tap(keycode::kScrollLock);  // legato off stops its tone
    Tap(keycode::kF2);
    ASSERT_TRUE(ScreenHas("What name?")) << ScreenText();
    Type("take");  // typed by the layout's letters
    Tap(keycode::kReturn);
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/TAKE.MUZ").size() >= 36 + 17 * 4; }, 30000))
        << ScreenText();
    Tap(keycode::kEnd);
    ASSERT_TRUE(ScreenHas("Really quit?")) << ScreenText();
    Tap(keycode::kReturn);
    EXPECT_EQ(ExitStatus(), 0);

    const std::vector<MuzEntry> tune = MuzEntries(ReadText(dir + "/TAKE.MUZ"));
    const int want[] = {kC,    kE, kG,    kRest, kD,    kRest, kE, kRest, kE,
                        kRest, kE, kRest, kE,    kRest, kC,    kE, kG};
    ASSERT_EQ(tune.size(), std::size(want));
    std::vector<int> notes;  // the entries that sound, in order
    for (std::size_t i = 0; i < tune.size(); ++i) {
        EXPECT_EQ(tune[i].pitch_byte, want[i]) << "entry " << i;
        EXPECT_EQ(tune[i].octave, want[i] == kRest ? 1 : 3) << "entry " << i;
        if (want[i] != kRest) notes.push_back(static_cast<int>(i));
    }
    EXPECT_GT(tune[4].ms, 1150) << "the held note";
    EXPECT_LT(tune[4].ms, 1500) << "the held note";

    // Each recorded length is what sounded live, to within a clock step
    // (10 ms) and the half-waves at a change of pitch.
    Wav wav;
    ASSERT_TRUE(ReadWav(dir + "/speaker.wav", wav));
    const std::vector<Segment> runs = ToneRuns(wav);
    ASSERT_EQ(runs.size(), notes.size());
    const double step_ms = 10, seam_ms = 5;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double live = Ms(runs[i].length, wav.rate_hz);
        const int ms = tune[static_cast<std::size_t>(notes[i])].ms;
        if (i + 1 < notes.size()) {  // the last tone ran on after recording stopped
            EXPECT_NEAR(ms, live, step_ms + seam_ms) << "note " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MelodeckWindowKeys, ::testing::Values("us", "fr"));

TEST_F(MelodeckInWindow, ClosingTheWindowIsABreak) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenPiano());
    Close();
    EXPECT_EQ(ExitStatus(), 255);
}

}  // namespace
}  // namespace melodeck_e2e
