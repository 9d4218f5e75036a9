// melodeck (or another DOS program) in its own window on an X server of its own: keys pressed and
// released by keycode with xdotool, the window's picture read back with
// Xlib, and its text read from the picture with the font it was drawn in.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backends/window/font.h"
#include "platform/backends/window/raster.h"
#include "platform/pc/pc.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"

namespace melodeck_e2e {

// Key codes of the X server's evdev keyboard, by the key's position.
namespace keycode {
constexpr int kQ = 24, kW = 25, kE = 26, kR = 27, kT = 28;
constexpr int kReturn = 36, kSpace = 65, kF1 = 67, kF2 = 68, kEscape = 9;
constexpr int kScrollLock = 78, kHome = 110, kUp = 111, kEnd = 115, kDown = 116;
constexpr int kInsert = 118, kLeftAlt = 64;
}  // namespace keycode

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
};

class MelodeckInWindow : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // Starts melodeck --window in `dir` with the keyboard layout given
    // (setxkbmap's name) and waits for its window.
    void Start(const std::string& args = "", const std::string& layout = "us");
    // The same for any of the DOS programs, its window found by its title,
    // with environment entries ("NAME=value") added, in `folder` (empty: dir).
    void StartProgram(const std::string& program, const std::string& title, const std::string& args,
                      const std::string& layout, const std::vector<std::string>& env = {},
                      const std::string& folder = "");
    // Past the title to the piano.
    void OpenPiano();

    void Down(int code);
    void Up(int code);
    void Tap(int code);
    void Hold(int code, int ms);
    void Type(const std::string& text);  // by the layout's characters
    // Asks the window to close, as a window manager does.
    void Close();
    void Resize(int width, int height);

    Picture Grab();
    // The 25 lines the picture shows, read with the font.
    std::string ScreenText();
    bool ScreenHas(const std::string& text, int deadline_ms = 30000);
    // Waits until the window shows exactly one of `want`; false (with the
    // last picture's differences from the first in `why`) when it never does.
    bool Shows(const std::vector<Picture>& want, std::string& why, int deadline_ms = 30000);
    // The exit status once the program ended; -1 when it did not in time.
    int ExitStatus(int deadline_ms = 30000);

    test_support::TempDir scratch{"melodeck-window"};
    const std::string dir = scratch.path();
    test_support::XDisplay x;
    window::Font font;
    pid_t pid = -1;
    std::string window_id;
    void* keep_server = nullptr;  // a Display*
};

// A screen of melodeck on the virtual PC: its cells, and how the window
// shows them (screen.cells is for the caller to point at cells).
struct Shot {
    std::vector<pc::Cell> cells;
    window::Screen screen;
};

// melodeck on the virtual PC in `folder` with `args`, after `keys`: the
// screen it shows then.
Shot VirtualScreen(const std::string& folder, const std::vector<std::string>& args,
                   const std::function<void()>& keys);

// The picture the project draws for a screen (cells, cursor, blink) at
// `scale`, centred in width x height, in the font the window uses.
Picture Rendered(const window::Font& font, const window::Screen& screen, int scale, int width,
                 int height, window::Phase phase = {});

}  // namespace melodeck_e2e
