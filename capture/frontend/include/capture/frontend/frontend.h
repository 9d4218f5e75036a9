// The capture front end: identifies the display from the driver's device
// capabilities, hands the library its video mode, lets it hook the
// keyboard, shows the About box and stays an icon until it is closed.
#pragma once

#include <cstdint>

#include "platform/win16/backend.h"
#include "platform/win16/win16.h"

namespace frontend {

enum class Build : uint8_t {
    kSnapit2,  // Windows 2.x, with KESTDLL
    kSnapit3,  // Windows 3.0, with KEST3DLL
};

struct VideoSystemEntry {
    const char* name;
    uint16_t video_mode_id;
    uint16_t horizontal, vertical, bits_per_pixel, colours, planes;
};
extern const VideoSystemEntry kVideoSystems[12];

// The first row whose five values all equal the driver's; -1 for none.
int FindVideoSystem(int horizontal, int vertical, int bits_per_pixel, int planes, int colours);

enum : int {
    kAboutDialog = 1000,
    kIdOk = 1,
    kIdDisplayName = 100,
    kAboutCommand = 1,  // the system menu item
    kClassIcon = 2000,
};

struct FrontEndState {
    Build build = Build::kSnapit3;
    win16::HINSTANCE instance = 0;
    win16::HWND main_window = 0;
    win16::HMENU system_menu = 0;
    int row = -1;
    uint16_t video_mode_id = 0;
    char display_name[30] = "";
    win16::FARPROC about_instance = nullptr;
};
FrontEndState& FrontEnd();
// Before WinMain: the build, and its About box among the resources.
void Prepare(Build build);

int WinMain(win16::HINSTANCE instance, win16::HINSTANCE previous, const char* command_line,
            int show);

// The module of each build, as its header describes it.
const win16::Module& ModuleOf(Build build);

}  // namespace frontend

extern "C" {
win16::LONG WNDPROC(win16::HWND hwnd, win16::WORD message, win16::WORD wParam, win16::LONG lParam);
win16::BOOL ABOUTDLGPROC(win16::HWND dialog, win16::WORD message, win16::WORD wParam,
                         win16::LONG lParam);
}
