// The tune editor in tmux (a terminal without key releases): record, edit on
// the grid, play, save under a new name and quit; the saved file holds what
// the grid showed and the speaker played it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/melodeck/editor_flow.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

// tmux's names for the keys the session sends.
std::string TmuxKey(const std::string& key) {
    if (key == "Delete") return "DC";
    if (key == "Insert") return "IC";
    if (key == "Return") return "Enter";
    if (key.size() == 1) return Quote(key);
    return key;
}

TEST(EditorInTmux, RecordEditPlaySaveAndQuit) {
    TempDir scratch("melodeck-editor");
    const std::string dir = scratch.path();
    Tmux tmux;
    const std::string run = "cd " + Quote(dir) +
                            " && env SDL_AUDIODRIVER=dummy KEY_REPEAT_DELAY_MS=250 "
                            "SPEAKER_WAV=speaker.wav " +
                            Quote(BuiltProgram("melodeck")) + "; echo $? > exit; exec sleep 600";
    ASSERT_TRUE(tmux.Start(run));
    ASSERT_TRUE(tmux.ScreenHas("bytes free"));
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.ScreenHas("Press <End>"));

    Terminal t;
    t.dir = dir;
    t.key = [&](const std::string& key) { tmux.Keys(TmuxKey(key)); };
    // No releases here: a key sounds until the repeat delay has passed.
    t.hold = [&](const std::string& key, int ms) {
        tmux.Keys(TmuxKey(key));
        usleep(static_cast<useconds_t>(ms) * 1000);
    };
    t.screen = [&] { return tmux.ColouredScreen(); };
    RunEditingSession(t);
    EXPECT_EQ(ReadText(dir + "/exit"), "0\n");
}

}  // namespace
}  // namespace melodeck_e2e
