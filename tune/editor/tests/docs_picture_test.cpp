// The editor screen pictured in docs/melodeck.md is what the program shows:
// a few notes, a rest, a marker, a shown block and the highlight. With
// ZEN_WRITE_DOCS=1 the test writes the picture instead of comparing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pc/pc.h"
#include "tests/support/files.h"
#include "tools/showpage/page_render.h"
#include "tune/core/tune_state.h"
#include "tune/editor/tests/editor_support.h"

namespace editor_test {
namespace {

std::string ReadFile(const std::string& path) {
    return test_support::Exists(path) ? test_support::ReadText(path) : "(missing)";
}

TEST_F(Editor, DocsPictureIsWhatTheEditorShows) {
    const char* source = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    using tune::MakeMarkerEntry;
    using tune::MakeNote;
    using tune::MakeRest;
    StartWith({MakeNote(4, 1, 0, 360), MakeNote(4, 3, 0, 360), MakeNote(4, 5, 2, 180),
               MakeRest(180), MakeMarkerEntry('1'), MakeNote(4, 8, 0, 720), MakeNote(4, 10, 3, 360),
               MakeNote(5, 1, 0, 1440), MakeNote(4, 12, 5, 90), MakeNote(4, 10, 5, 90),
               MakeNote(4, 8, 0, 540), MakeRest(360)});
    tune::Tune().markers.pos[1] = 4;
    tune::Tune().block_begin = 5;
    tune::Tune().block_end = 7;
    tune::Tune().block_shown = true;
    Key(kF1);
    for (int i = 0; i < 10; ++i) Key(kRight);
    showpage::Screen screen(pc::TextBuffer(), pc::TextBuffer() + pc::kRows * pc::kCols);
    const std::string base = std::string(source) + "/docs/pages/editor";
    if (std::getenv("ZEN_WRITE_DOCS")) {
        std::ofstream(base + ".txt", std::ios::binary) << showpage::PlainText(screen);
        std::ofstream(base + ".ans", std::ios::binary) << showpage::AnsiText(screen);
    }
    EXPECT_EQ(ReadFile(base + ".txt"), showpage::PlainText(screen))
        << "run ZEN_WRITE_DOCS=1 build/tests/tune_editor_test";
    EXPECT_EQ(ReadFile(base + ".ans"), showpage::AnsiText(screen));
}

}  // namespace
}  // namespace editor_test
