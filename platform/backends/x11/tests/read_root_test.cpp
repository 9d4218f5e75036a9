// The root window read from a real X server of the test's own (Xvfb), with
// the shared-memory segment and without it: what was drawn is what comes
// back, every time, and one segment serves a connection however often it
// reads.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines Bool and None as macros.
#include <X11/Xlib.h>

#include <fstream>
#include <string>

#include "platform/backends/x11/screen_grab.h"
#include "tests/support/shell.h"
#include "tests/support/x_display.h"

namespace {

// Shared-memory segments this process has mapped.
int SysvMappings() {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);) n += line.find("SYSV") != std::string::npos;
    return n;
}

void Fill(Display* d, unsigned long pixel) {
    const Window root = DefaultRootWindow(d);
    GC gc = XCreateGC(d, root, 0, nullptr);
    XSetForeground(d, gc, pixel);
    XFillRectangle(d, root, gc, 0, 0, 64, 48);
    XFreeGC(d, gc);
    XSync(d, False);
}

std::string At(const x11::RgbImage& img, int x, int y) {
    const std::size_t o = (static_cast<std::size_t>(y) * img.width + x) * 3;
    return std::to_string(img.rgb[o]) + "," + std::to_string(img.rgb[o + 1]) + "," +
           std::to_string(img.rgb[o + 2]);
}

class ReadRoot : public ::testing::TestWithParam<bool> {};

TEST_P(ReadRoot, WhatWasDrawnComesBackEveryTime) {
    const bool shm = GetParam();
    if (!test_support::Have("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    test_support::XDisplay x;
    std::vector<std::string> options;
    if (!shm) options = {"-extension", "MIT-SHM"};
    ASSERT_TRUE(x.Start("64x48x24", test_support::kDeadlineMs, options));
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    const int before = SysvMappings();
    const unsigned long colours[] = {0xFF0000, 0x00FF80, 0x2040C0};
    const char* const seen[] = {"255,0,0", "0,255,128", "32,64,192"};
    for (int i = 0; i < 3; ++i) {
        Fill(d, colours[i]);
        x11::RgbImage img;
        std::string error;
        ASSERT_TRUE(x11::ReadRoot(d, img, error)) << error;
        ASSERT_EQ(img.width, 64);
        ASSERT_EQ(img.height, 48);
        EXPECT_EQ(At(img, 0, 0), seen[i]) << "read " << i;
        EXPECT_EQ(At(img, 63, 47), seen[i]) << "read " << i;
    }
    // One segment for the connection where the server offers it, none
    // where it does not.
    EXPECT_EQ(SysvMappings() - before, shm ? 1 : 0);
    // A second connection reads the screen as it is now.
    Display* other = XOpenDisplay(x.display().c_str());
    ASSERT_NE(other, nullptr);
    x11::RgbImage img;
    std::string error;
    ASSERT_TRUE(x11::ReadRoot(other, img, error)) << error;
    EXPECT_EQ(At(img, 10, 10), "32,64,192");
    // With a segment of its own: the first one's is no name on this one.
    EXPECT_EQ(SysvMappings() - before, shm ? 2 : 0);
    XCloseDisplay(other);
    XCloseDisplay(d);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, ReadRoot, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithShm" : "WithoutShm"; });

}  // namespace
