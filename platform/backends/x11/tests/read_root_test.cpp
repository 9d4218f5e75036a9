// The root window read from a real X server of the test's own (Xvfb), with
// the shared-memory segment and without it: what was drawn is what comes
// back, every time, and one segment serves a connection however often it
// reads.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines Bool and None as macros.
#include <X11/Xlib.h>

#include <fstream>
#include <set>
#include <string>

#include "platform/backends/x11/screen_grab.h"
#include "tests/support/shell.h"
#include "tests/support/x_display.h"

namespace {

// The shared-memory segments this process has mapped, a line each.
std::set<std::string> SysvMappings() {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);)
        if (line.find("SYSV") != std::string::npos) found.insert(line);
    return found;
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
    const unsigned long colours[] = {0xFF0000, 0x00FF80, 0x2040C0};
    const char* const seen[] = {"255,0,0", "0,255,128", "32,64,192"};
    std::set<std::string> at_first_read;
    for (int i = 0; i < 3; ++i) {
        Fill(d, colours[i]);
        x11::RgbImage img;
        std::string error;
        ASSERT_TRUE(x11::ReadRoot(d, img, error)) << error;
        ASSERT_EQ(img.width, 64);
        ASSERT_EQ(img.height, 48);
        EXPECT_EQ(At(img, 0, 0), seen[i]) << "read " << i;
        EXPECT_EQ(At(img, 63, 47), seen[i]) << "read " << i;
        if (i == 0) at_first_read = SysvMappings();
    }
    // One segment for the connection where the server offers it, none
    // where it does not (an earlier connection's is given back).
    const std::set<std::string> first = SysvMappings();
    EXPECT_EQ(first.size(), shm ? 1u : 0u);
    EXPECT_EQ(first, at_first_read) << "a segment made anew for a later read";
    // A second connection reads the screen as it is now.
    Display* other = XOpenDisplay(x.display().c_str());
    ASSERT_NE(other, nullptr);
    x11::RgbImage img;
    std::string error;
    ASSERT_TRUE(x11::ReadRoot(other, img, error)) << error;
    EXPECT_EQ(At(img, 10, 10), "32,64,192");
    // Through a segment of its own (the first one's is no name on this
    // connection), the first one's given back.
    const std::set<std::string> second = SysvMappings();
    EXPECT_EQ(second.size(), shm ? 1u : 0u);
    if (shm) {
        EXPECT_NE(second, first);
    }
    XCloseDisplay(other);
    XCloseDisplay(d);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, ReadRoot, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithShm" : "WithoutShm"; });

}  // namespace
