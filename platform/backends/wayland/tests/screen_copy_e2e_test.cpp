// The desktop read through screencopy on a real compositor (headless sway),
// pixel for pixel against grim's screenshot of the same output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/backends/wayland/screen_copy.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/wayland_session.h"

namespace {

using test_support::Quote;
using test_support::Shell;

// Four stripes and a white block, every colour different in each channel.
const char kStripes[] =
    "convert -size 640x480 xc:'#000000' -fill '#ff0000' -draw 'rectangle 0,0 159,479' "
    "-fill '#00ff80' -draw 'rectangle 160,0 319,479' -fill '#2040c0' -draw 'rectangle 320,0 "
    "479,479' "
    "-fill '#ffffff' -draw 'rectangle 480,0 639,239' PNG24:";

class ScreenCopy : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!test_support::Have("grim") || !test_support::Have("convert"))
            GTEST_SKIP() << "needs grim and ImageMagick's convert";
        const std::string cannot = test_support::WaylandSession::CannotRun();
        if (!cannot.empty()) GTEST_SKIP() << cannot;
        // The picture where the compositor's user can read it.
        chmod(pictures_.path().c_str(), 0755);
        const std::string stripes = pictures_ / "stripes.png";
        ASSERT_EQ(Shell(std::string(kStripes) + Quote(stripes) + " 2>&1"), "");
        // sway's configuration: the stripes as the output's background, no
        // pointer drawn.
        if (!session_.Start("output * resolution 640x480 bg " + stripes +
                            " stretch\nseat * hide_cursor 1\n"))
            FAIL() << session_.why();
        setenv("WAYLAND_DISPLAY", session_.display().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", session_.runtime_dir().c_str(), 1);
    }
    void TearDown() override { unsetenv("WAYLAND_DISPLAY"); }

    test_support::TempDir pictures_{"zen-stripes"};
    test_support::WaylandSession session_;
};

TEST_F(ScreenCopy, TheDesktopIsWhatGrimSees) {
    std::string error;
    ASSERT_TRUE(wayland::OffersScreencopy(error)) << error;
    // The background is drawn a moment after the output appears: wait
    // until grim shows the stripes, then read.
    std::string shot;
    ASSERT_TRUE(test_support::WaitFor([&] {
        shot = Shell(session_.Env() +
                     " grim -t ppm - | tail -c +16 | od -An -tx1 -N3 -j $(((10 * 640 + 10) * 3))");
        return shot.find("ff 00 00") != std::string::npos;
    })) << shot;
    wayland::Image image;
    const std::size_t open_before = test_support::OpenDescriptors();
    ASSERT_TRUE(wayland::ReadDesktop(false, image, error)) << error;
    // A capture keeps no descriptor: the shared memory went to the
    // compositor and the connection is closed.
    EXPECT_EQ(test_support::OpenDescriptors(), open_before);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    const std::string ppm = session_.Path("grim.ppm");
    Shell(session_.Env() + " grim -t ppm " + Quote(ppm));
    const std::string grim = test_support::ReadText(ppm);
    const std::string header = "P6\n640 480\n255\n";
    ASSERT_EQ(grim.substr(0, header.size()), header);
    const std::string pixels = grim.substr(header.size());
    ASSERT_EQ(pixels.size(), image.rgb.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        differ += static_cast<uint8_t>(pixels[i]) != image.rgb[i];
    EXPECT_EQ(differ, 0u);
    // And it is the stripes, not a black screen both agree on.
    auto at = [&](int x, int y) {
        const std::size_t o = (static_cast<std::size_t>(y) * 640 + x) * 3;
        return std::to_string(image.rgb[o]) + "," + std::to_string(image.rgb[o + 1]) + "," +
               std::to_string(image.rgb[o + 2]);
    };
    EXPECT_EQ(at(10, 10), "255,0,0");
    EXPECT_EQ(at(200, 300), "0,255,128");
    EXPECT_EQ(at(400, 10), "32,64,192");
    EXPECT_EQ(at(600, 10), "255,255,255");
    EXPECT_EQ(at(600, 400), "0,0,0");
}

TEST(ScreenCopyRefusals, WithoutACompositorItSaysWhich) {
    setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-9", 1);
    std::string error;
    wayland::Image image;
    EXPECT_FALSE(wayland::ReadDesktop(false, image, error));
    EXPECT_EQ(error, "cannot connect to the Wayland display /nonexistent/wayland-9");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(wayland::OffersScreencopy(error));
    EXPECT_EQ(error, "WAYLAND_DISPLAY is not set");
}

}  // namespace
