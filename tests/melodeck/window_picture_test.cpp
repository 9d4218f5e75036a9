// The window's picture, pixel for pixel, is the one the project draws for
// the same screen with the same font and colours: the title, the piano and
// the editor with a tune, at scale 1 and, the window made larger, at scale
// 2 centred on black. The screens come from melodeck itself on the virtual
// PC. The pictures in docs/window.md are these; the test keeps them in step
// (ZEN_WRITE_DOCS=1 writes them anew).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/virtual/vm.h"
#include "platform/vga/text_colours.h"
#include "tests/melodeck/window_session.h"
#include "tests/support/files.h"
#include "tools/gx2/png_io.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

// The source tree: ctest says where it is.
std::string SourceDir() {
    const char* dir = std::getenv("ZEN_SOURCE_DIR");
    return dir ? dir : ZEN_SOURCE_TREE;
}

class MelodeckWindowPicture : public MelodeckInWindow {
   protected:
    // The window shows `shot` at `scale` in a window of width x height, in
    // any phase of the cursor's and the characters' blinking.
    void ExpectShows(Shot& shot, int scale, int width, int height) {
        shot.screen.cells = shot.cells.data();
        std::vector<Picture> phases;
        for (bool chars : {true, false})
            for (bool cursor : {true, false})
                phases.push_back(
                    Rendered(font, shot.screen, scale, width, height, {chars, cursor}));
        std::string why;
        EXPECT_TRUE(Shows(phases, why)) << "scale " << scale << ": " << why;
    }

    // The docs' picture of a screen at scale 1: compared, or written anew.
    void KeepDocsPicture(Shot& shot, const std::string& name) {
        shot.screen.cells = shot.cells.data();
        const Picture p = Rendered(font, shot.screen, 1, 640, 400);
        const std::string path = SourceDir() + "/docs/" + name;
        const auto& palette = vga::TextPalette();
        std::string error;
        if (std::getenv("ZEN_WRITE_DOCS")) {
            std::vector<uint8_t> indices;
            for (uint32_t v : p.pixels)
                indices.push_back(static_cast<uint8_t>(
                    std::find(palette.begin(), palette.end(), v) - palette.begin()));
            std::vector<capture::Rgb> colours;
            for (uint32_t v : palette)
                colours.push_back({static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                   static_cast<uint8_t>(v)});
            ASSERT_TRUE(gx2::WriteIndexedPng(path, p.width, p.height, indices, colours, error))
                << error;
        }
        gx2::RgbPicture docs;
        ASSERT_TRUE(gx2::ReadPng(path, docs, error)) << error;
        ASSERT_EQ(docs.width, p.width);
        ASSERT_EQ(docs.height, p.height);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < p.pixels.size(); ++i) {
            const uint32_t v = static_cast<uint32_t>(docs.rgb[3 * i]) << 16 |
                               static_cast<uint32_t>(docs.rgb[3 * i + 1]) << 8 |
                               docs.rgb[3 * i + 2];
            differ += v != p.pixels[i];
        }
        EXPECT_EQ(differ, 0u) << path << " is not what the window shows; ZEN_WRITE_DOCS=1 "
                              << "writes it anew";
    }
};

TEST_F(MelodeckWindowPicture, TitlePianoAndEditorAsTheProjectDrawsThem) {
    Shot title = VirtualScreen(dir, {}, [] {});
    Shot piano = VirtualScreen(dir, {}, [] { vm::Tap(0x39); });

    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectShows(title, 1, 640, 400);  // the largest scale that fits the 1400x840 screen
    Resize(1300, 820);
    ExpectShows(title, 2, 1300, 820);
    Tap(keycode::kSpace);
    ExpectShows(piano, 2, 1300, 820);
    KeepDocsPicture(piano, "window-piano.png");
    Close();
    EXPECT_EQ(ExitStatus(), 255);

    // The editor with a tune named on the command line.
    ASSERT_TRUE(
        WriteText(dir + "/ODE.MUZ", ReadText(SourceDir() + "/tools/muz/tests/fixtures/ODE.MUZ")));
    Shot editor = VirtualScreen(dir, {"ODE"}, [] {});
    ASSERT_NO_FATAL_FAILURE(Start("ODE"));
    ExpectShows(editor, 1, 640, 400);
    Resize(1380, 830);
    ExpectShows(editor, 2, 1380, 830);
    KeepDocsPicture(editor, "window-editor.png");
}

}  // namespace
}  // namespace melodeck_e2e
