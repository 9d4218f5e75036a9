// The editor's whole-tune, block and marker commands in tmux, through their
// keys: a fixture tune opened from the command line, slowed down, a block
// copied to its end, a jump to a marker, and the save checked byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/melodeck/editor_screen.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/wait.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

GridNote N(int octave, int pitch, int ms) {
    return {static_cast<uint8_t>(octave), static_cast<uint8_t>(pitch << 4),
            static_cast<uint16_t>(ms)};
}
GridNote Marker(char digit) {
    return {static_cast<uint8_t>(digit), 0xF0, 0};
}

// A MUZ file of these notes with marker `digit` at `pos`.
std::string Tune(const std::vector<GridNote>& notes, int digit, uint16_t pos) {
    std::string b = MuzFile(notes);
    std::memcpy(&b[2 * digit], &pos, 2);
    return b;
}

TEST(EditorCommandsInTmux, TransformCopyJumpAndSave) {
    TempDir scratch("melodeck-commands");
    const std::string dir = scratch.path();
    ASSERT_TRUE(WriteText(dir + "/SONG.MUZ", Tune({N(4, 1, 100), N(4, 3, 200), N(4, 5, 300),
                                                   Marker('2'), N(4, 6, 400), N(4, 8, 500)},
                                                  2, 3)));
    Tmux tmux;
    ASSERT_TRUE(tmux.Start("cd " + Quote(dir) + " && env SDL_AUDIODRIVER=dummy " +
                           Quote(BuiltProgram("melodeck")) + " song; echo $? > exit; sleep 600"));
    std::vector<GridNote> want = {N(4, 1, 100), N(4, 3, 200), N(4, 5, 300),
                                  Marker('2'),  N(4, 6, 400), N(4, 8, 500)};
    std::string screen;
    auto shows = [&](int lit) {
        return WaitFor([&] {
            screen = tmux.ColouredScreen();
            const ScreenGrid g = ParseScreen(screen);
            std::vector<GridNote> got;
            return ReadGrid(g, got) && got == want && LitCell(g) == lit;
        });
    };
    ASSERT_TRUE(shows(0)) << PlainText(screen);

    // Slower by 100 percent: every length doubled, the marker untouched.
    tmux.Keys("M-t");
    ASSERT_TRUE(tmux.ScreenHas("Tempo [F]aster or [S]lower?"));
    tmux.Keys("s");
    ASSERT_TRUE(tmux.ScreenHas("Longer by what percent? (1..100):"));
    tmux.Keys("Enter");
    for (GridNote& n : want)
        if (n.pitch_staccato != 0xF0) n.duration = static_cast<uint16_t>(2 * n.duration);
    ASSERT_TRUE(shows(0)) << PlainText(screen);

    // The first two notes as a block, copied after the last note.
    tmux.Keys("F7");
    tmux.Keys("Right");
    ASSERT_TRUE(shows(1)) << PlainText(screen);
    tmux.Keys("F8");
    ASSERT_TRUE(tmux.ScreenHas("BLOCK"));
    tmux.Keys("End");  // the tune bottom, after the last note
    ASSERT_TRUE(shows(6)) << PlainText(screen);
    tmux.Keys("M-c");
    want.push_back(want[0]);
    want.push_back(want[1]);
    ASSERT_TRUE(shows(6)) << PlainText(screen);

    // Go to marker 2.
    tmux.Keys("M-g");
    ASSERT_TRUE(tmux.ScreenHas("Hit +/- for relative jump"));
    tmux.Keys("m");
    ASSERT_TRUE(tmux.ScreenHas("Which marker? (2NP):"));
    tmux.Keys("2");
    ASSERT_TRUE(shows(3)) << PlainText(screen);

    // Save the whole tune (not only the block) under a new name.
    tmux.Keys("F2");
    ASSERT_TRUE(tmux.ScreenHas("Save ONLY the marked block?"));
    tmux.Keys("n");
    ASSERT_TRUE(tmux.ScreenHas("What name?"));
    tmux.Keys("out Enter");
    const std::string file = Tune(want, 2, 3);
    ASSERT_TRUE(WaitFor([&] { return ReadText(dir + "/OUT.MUZ") == file; }))
        << ReadText(dir + "/OUT.MUZ").size() << " bytes";

    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.ScreenHas("Press <End>"));
    tmux.Keys("End");
    ASSERT_TRUE(tmux.ScreenHas("Really quit?"));
    tmux.Keys("Enter");  // saved: nothing more is asked
    EXPECT_EQ(AwaitLine(dir + "/exit"), "0");
}

}  // namespace
}  // namespace melodeck_e2e
