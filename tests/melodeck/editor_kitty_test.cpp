// The tune editor in kitty under Xvfb (key presses and releases through the
// kitty keyboard protocol): the same session as in tmux, keys from xdotool.
#include <gtest/gtest.h>

#include "tests/melodeck/editor_flow.h"
#include "tests/melodeck/kitty_session.h"

namespace melodeck_e2e {
namespace {

TEST_F(MelodeckInKitty, EditorRecordEditPlaySaveAndQuit) {
    ASSERT_NO_FATAL_FAILURE(OpenPiano());
    Terminal t;
    t.dir = dir;
    t.key = [&](const std::string& key) { Key(key); };
    t.hold = [&](const std::string& key, int ms) { Hold(key, ms); };
    t.screen = [&] { return ScreenText(true); };
    RunEditingSession(t);
    EXPECT_EQ(ReadText(dir + "/exit"), "0\n");
}

}  // namespace
}  // namespace melodeck_e2e
