// A capture library loaded on the scripted desktop: the build's entry has
// run, the video mode is set and the hook is in, behind a test hook that
// records what the library passes on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "capture/library/capture_file.h"
#include "capture/library/exports.h"
#include "capture/library/library.h"
#include "capture/library/palette.h"
#include "capture/library/screen_reader.h"
#include "platform/backends/virtual_win16/virtual_win16.h"
#include "platform/vga/vga.h"
#include "platform/win16/backend.h"

namespace capture_test {

// Keys that reached the hook after the library's, as "C+ A+ K-".
inline std::string g_passed;

inline std::string KeyName(win16::WORD vk) {
    switch (vk) {
        case capture::kVkControl: return "C";
        case capture::kVkMenu: return "A";
        case capture::kVkShift: return "S";
        case capture::kVkSubtract: return "K";
        case capture::kVkBackspace: return "B";
        case capture::kVkSpace: return "P";
        case 0xBD: return "M";  // the main keyboard's minus
        default: return "X";
    }
}

inline win16::DWORD RecordingHook(int, win16::WORD vk, win16::LONG data) {
    if (!g_passed.empty()) g_passed += " ";
    g_passed += KeyName(vk) + (data > 0 ? "+" : "-");
    return 0;
}

inline void LoadLibrary(capture::Build build) {
    vwin::Install(
        {"TEST", "", static_cast<win16::BYTE>(build == capture::Build::kKest3Dll ? 3 : 2), 0});
    capture::ResetLibrary();
    capture::ResetFiles();
    capture::ResetPalettes();
    capture::ResetReading();
    vga::Reset();
    g_passed.clear();
    win16::SetWindowsHook(win16::WH_KEYBOARD, reinterpret_cast<win16::FARPROC>(RecordingHook));
    capture::LibMain(win16::NewInstance(), build);
    SETVIDEOID(14, "VGA - 640x480 16 Color");
    SETPALETTE(16, build == capture::Build::kKest3Dll ? 3 : 2, 14);
    ASSERT_EQ(SNAPITLIBINIT(), 1);
}

// Keys that reached the application with the focus, in the same form.
inline std::string ApplicationKeys() {
    std::string out;
    for (const auto& [vk, down] : vwin::ApplicationKeys()) {
        if (!out.empty()) out += " ";
        out += KeyName(static_cast<win16::WORD>(vk)) + (down ? "+" : "-");
    }
    return out;
}

inline int Count(const std::string& prefix) {
    return static_cast<int>(vwin::LogOf(prefix).size());
}

}  // namespace capture_test
