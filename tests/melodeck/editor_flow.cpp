#include "tests/melodeck/editor_flow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "tests/melodeck/editor_screen.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"
#include "tests/support/wav.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

double Hz(int octave, int pitch) {
    return 440.0 * std::pow(2.0, (octave - 3) + (pitch - 10) / 12.0);
}

// Raising a note by a half-tone as the editor's R does it.
GridNote Raise(GridNote n) {
    if (n.pitch_staccato == 0xD0) n.octave = 4;
    int pitch = (n.pitch_staccato >> 4) + 1;
    if (pitch >= 13) {
        pitch = 1;
        if (n.octave < 8) ++n.octave;
    }
    n.pitch_staccato = static_cast<uint8_t>((pitch << 4) | (n.pitch_staccato & 15));
    return n;
}

// Waits until the grid shows exactly these notes with the highlight on lit.
bool GridShows(const Terminal& t, const std::vector<GridNote>& want, int lit, std::string& last) {
    return WaitFor([&] {
        last = t.screen();
        const ScreenGrid g = ParseScreen(last);
        std::vector<GridNote> got;
        return ReadGrid(g, got) && got == want && LitCell(g) == lit;
    });
}

}  // namespace

void RunEditingSession(const Terminal& t) {
    // Three notes with silences between them.
    t.key("Home");
    usleep(200000);
    t.hold("q", 300);
    usleep(250000);
    t.hold("w", 300);
    usleep(250000);
    t.hold("e", 300);
    usleep(250000);
    t.key("Home");

    t.key("F1");
    std::vector<GridNote> model;
    std::string screen;
    ASSERT_TRUE(WaitFor([&] {
        screen = t.screen();
        const ScreenGrid g = ParseScreen(screen);
        return ReadGrid(g, model) && model.size() >= 3 && LitCell(g) == 0;
    })) << screen;
    ASSERT_EQ(model.front().pitch_staccato, 0x10) << Show(model);  // C of the upper row
    ASSERT_LE(model.size(), 60u);

    t.key("w");  // whole note: 4 x 360
    model[0].duration = 1440;
    ASSERT_TRUE(GridShows(t, model, 0, screen)) << Show(model) << "\n" << screen;
    t.key("Right");
    t.key("r");
    model[1] = Raise(model[1]);
    ASSERT_TRUE(GridShows(t, model, 1, screen)) << Show(model) << "\n" << screen;
    t.key("Right");
    t.key("Delete");
    model.erase(model.begin() + 2);
    ASSERT_TRUE(GridShows(t, model, 2, screen)) << Show(model) << "\n" << screen;
    t.key("Home");
    t.key("Insert");
    model.insert(model.begin(), GridNote{1, 0xD0, 360});
    ASSERT_TRUE(GridShows(t, model, 0, screen)) << Show(model) << "\n" << screen;

    // F10 plays it all; a complete play leaves the highlight on the last note.
    t.key("F10");
    const int last = static_cast<int>(model.size()) - 1;
    ASSERT_TRUE(WaitFor([&] {
        screen = t.screen();
        return LitCell(ParseScreen(screen)) == last;
    })) << screen;

    t.key("F2");
    ASSERT_TRUE(WaitFor([&] {
        return PlainText(t.screen()).find("What name?") != std::string::npos;
    })) << PlainText(t.screen());
    for (char c : std::string("newtune")) t.key(std::string(1, c));
    t.key("Return");
    const std::string want = MuzFile(model);
    ASSERT_TRUE(WaitFor([&] { return ReadText(t.dir + "/NEWTUNE.MUZ") == want; }))
        << "saved " << ReadText(t.dir + "/NEWTUNE.MUZ").size() << " bytes, the grid "
        << want.size();

    t.key("Escape");
    ASSERT_TRUE(
        WaitFor([&] { return PlainText(t.screen()).find("Press <End>") != std::string::npos; }));
    t.key("End");
    ASSERT_TRUE(
        WaitFor([&] { return PlainText(t.screen()).find("Really quit?") != std::string::npos; }));
    t.key("Return");  // saved: no question about saving
    ASSERT_TRUE(WaitFor([&] { return !ReadText(t.dir + "/exit").empty(); }));

    // The last tones of the speaker are the play: each pitched note of the
    // tune, in order, as long as it says (staccato 0 plays the whole length).
    Wav wav;
    ASSERT_TRUE(ReadWav(t.dir + "/speaker.wav", wav));
    std::vector<GridNote> pitched;
    for (const GridNote& n : model) {
        const bool rest = (n.pitch_staccato >> 4) == 13;
        if (rest) continue;
        pitched.push_back(n);
    }
    const std::vector<Segment> runs = ToneRuns(wav);
    ASSERT_GE(runs.size(), pitched.size());
    for (std::size_t i = 0; i < pitched.size(); ++i) {
        const Segment& s = runs[runs.size() - pitched.size() + i];
        const GridNote& n = pitched[i];
        const double want_hz = Hz(n.octave, n.pitch_staccato >> 4);
        EXPECT_NEAR(s.hz, want_hz, want_hz * 0.02) << "note " << i << " " << Show({n});
        const double ms = s.length * 1000.0 / wav.rate_hz;
        EXPECT_NEAR(ms, n.duration, 5.0) << "note " << i << " " << Show({n});
    }
}

}  // namespace melodeck_e2e
