// The capture library's entry points, exported by name from libKESTDLL.so
// and libKEST3DLL.so. ELF has no ordinals; the numbers that Windows
// programs import them by are kept in kExportOrdinals.
#pragma once

#include "platform/win16/win16.h"

extern "C" {
win16::WORD SNAPITLIBINIT();                                     // ordinal 1
void SNAPITLIBTERM();                                            // ordinal 2
void SETVIDEOID(win16::WORD mode_id, const char* display_name);  // ordinal 3
void SETPALETTE(win16::WORD colours, win16::WORD windows_major,  // ordinal 4
                win16::WORD mode_id);
win16::BOOL SNAPITDLGPROC(win16::HWND dialog, win16::WORD message,  // ordinal 5
                          win16::WORD wParam, win16::LONG lParam);
win16::BOOL UPDATEALLWINDOWS(win16::HWND hwnd, win16::LONG lParam);  // ordinal 6
win16::DWORD KEYBOARDHOOK(int code, win16::WORD virtual_key,         // ordinal 7
                          win16::LONG key_data);
}

namespace capture {

struct ExportOrdinal {
    int ordinal;
    const char* name;
};
inline constexpr ExportOrdinal kExportOrdinals[] = {
    {1, "SNAPITLIBINIT"}, {2, "SNAPITLIBTERM"},    {3, "SETVIDEOID"},   {4, "SETPALETTE"},
    {5, "SNAPITDLGPROC"}, {6, "UPDATEALLWINDOWS"}, {7, "KEYBOARDHOOK"},
};

}  // namespace capture
