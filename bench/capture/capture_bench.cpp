// A 640x480 16-colour capture on a real X server, step by step: reading the
// root window, scaling and colour matching, placing it in adapter memory,
// the GX2 writing, and the whole from the dialog's Return to the file
// (with the wait for the uncovered windows to repaint).
//   xvfb-run -s "-screen 0 640x480x24" build/bench/capture_bench
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/support/scratch_folder.h"
#include "capture/library/capture_screen.h"
#include "capture/library/palette.h"
#include "platform/backends/x11/screen_grab.h"
#include "platform/dos/dos.h"
#include "platform/vga/vga.h"

namespace fs = std::filesystem;

namespace {

Display* g_display = nullptr;
Window g_window = 0;

// A desktop-like screen in the driver's colours: a patterned background,
// windows with title bars and lines of text-like marks.
void PaintDesktop() {
    const int screen = DefaultScreen(g_display);
    const int w = DisplayWidth(g_display, screen), h = DisplayHeight(g_display, screen);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    g_window = XCreateWindow(g_display, DefaultRootWindow(g_display), 0, 0,
                             static_cast<unsigned>(w), static_cast<unsigned>(h), 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(g_display, g_window);
    const GC gc = XCreateGC(g_display, g_window, 0, nullptr);
    const auto colours = x11::DriverColours(3, 16, 14);
    auto set = [&](int i) {
        const auto& c = colours[static_cast<std::size_t>(i)];
        XSetForeground(g_display, gc, (c.r << 16) | (c.g << 8) | c.b);
    };
    set(3);
    XFillRectangle(g_display, g_window, gc, 0, 0, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
    std::mt19937 rng(2026);
    const int wins[][4] = {{30, 20, 380, 260}, {200, 150, 400, 300}, {60, 330, 250, 120}};
    for (const auto& r : wins) {
        set(15);
        XFillRectangle(g_display, g_window, gc, r[0], r[1], static_cast<unsigned>(r[2]),
                       static_cast<unsigned>(r[3]));
        set(4);
        XFillRectangle(g_display, g_window, gc, r[0], r[1], static_cast<unsigned>(r[2]), 18);
        set(0);
        for (int y = r[1] + 26; y < r[1] + r[3] - 10; y += 12)
            for (int x = r[0] + 8; x < r[0] + r[2] - 10; x += 7)
                if (rng() % 5) XFillRectangle(g_display, g_window, gc, x, y, 5, 8);
    }
    XSync(g_display, False);
}

void BM_ReadRoot(benchmark::State& state) {
    x11::RgbImage image;
    std::string error;
    for (auto _ : state) {
        if (!x11::ReadRoot(g_display, image, error)) state.SkipWithError(error.c_str());
    }
}

void BM_ScaleAndMatch(benchmark::State& state) {
    x11::RgbImage image;
    std::string error;
    x11::ReadRoot(g_display, image, error);
    const auto colours = x11::DriverColours(3, 16, 14);
    std::vector<uint8_t> pixels;
    for (auto _ : state) x11::ToAdapterPixels(image, 640, 480, colours, pixels);
}

void BM_IntoAdapter(benchmark::State& state) {
    x11::RgbImage image;
    std::string error;
    x11::ReadRoot(g_display, image, error);
    for (auto _ : state) {
        if (!x11::ImageToAdapter(image, 3, 16, 14, 480, error)) state.SkipWithError(error.c_str());
    }
}

void UseBenchFolder() {
    const fs::path before = fs::current_path();
    fs::current_path(bench::ScratchFolder("capture-bench"));
    dos::Init();  // C: is the bench's folder, as the library writes
    fs::current_path(before);
}

void BM_WriteGx2(benchmark::State& state) {
    x11::RgbImage image;
    std::string error;
    x11::ReadRoot(g_display, image, error);
    x11::ImageToAdapter(image, 3, 16, 14, 480, error);
    capture::SETPALETTE(16, 3, 14);
    UseBenchFolder();
    for (auto _ : state) {
        if (capture::CaptureScreen("SCREEN.GX2", 14) != 0) state.SkipWithError("capture failed");
    }
}

// What happens after Return in the dialog: the screen read until it is
// still (the uncovered windows repaint on their own), into the adapter,
// written as GX2.
void BM_ReturnToFile(benchmark::State& state) {
    capture::SETPALETTE(16, 3, 14);
    UseBenchFolder();
    x11::RgbImage image, again;
    std::string error;
    for (auto _ : state) {
        XSync(g_display, False);
        x11::ReadRoot(g_display, image, error);
        ::poll(nullptr, 0, 8);
        x11::ReadRoot(g_display, again, error);
        if (again.rgb != image.rgb) state.SkipWithError("the screen moved");
        x11::ImageToAdapter(again, 3, 16, 14, 480, error);
        if (capture::CaptureScreen("SCREEN.GX2", 14) != 0) state.SkipWithError("capture failed");
    }
}

BENCHMARK(BM_ReadRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleAndMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntoAdapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnToFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr,
                     "capture_bench needs an X server: xvfb-run -s \"-screen 0 640x480x24\" %s\n",
                     argv[0]);
        return 1;
    }
    PaintDesktop();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(g_display);
    return 0;
}
