/*
 * Owns the single LibraryState that the hook, the dialog and the capture share, and sets up and
 * tears down the system hook. LibMain stores the instance handle first; SNAPITLIBINIT then makes
 * the procedure instances from it and SNAPITLIBTERM releases them. The two setters hand over
 * display facts, which later captures use.
 */
#include "capture/library/library.h"

#include <cstring>

#include "capture/library/exports.h"
#include "capture/library/palette.h"
#include "private/save_dialog_template.h"

namespace capture {

namespace {
LibraryState g_library;
}

const char kCaption[] = "Zentrope Windows Capture";

LibraryState& Library() {
    return g_library;
}

void ResetLibrary() {
    g_library = LibraryState{};
}

win16::BOOL LibMain(win16::HINSTANCE instance, Build build) {
    g_library.instance = instance;
    g_library.build = build;
    win16::AddDialogResource(instance, kSaveDialog, &kSaveDialogTemplate);
    return win16::TRUE;
}

}  // namespace capture

using namespace capture;

win16::WORD SNAPITLIBINIT() {
    LibraryState& s = Library();
    s.hook_instance =
        win16::MakeProcInstance(reinterpret_cast<win16::FARPROC>(KEYBOARDHOOK), s.instance);
    if (!s.hook_instance) return 0;
    s.previous_hook = win16::SetWindowsHook(win16::WH_KEYBOARD, s.hook_instance);
    s.dialog_instance =
        win16::MakeProcInstance(reinterpret_cast<win16::FARPROC>(SNAPITDLGPROC), s.instance);
    s.repaint_instance =
        win16::MakeProcInstance(reinterpret_cast<win16::FARPROC>(UPDATEALLWINDOWS), s.instance);
    // The hook is already installed here, so a caller that gets 0 must still call SNAPITLIBTERM to
    // remove it.
    if (!s.dialog_instance || !s.repaint_instance) return 0;
    return 1;
}

void SNAPITLIBTERM() {
    LibraryState& s = Library();
    // Only what was made is undone: the front end also calls this after a
    // start that failed half-way.
    if (s.hook_instance) win16::UnhookWindowsHook(win16::WH_KEYBOARD, s.hook_instance);
    // Freed only after unhooking, so Windows cannot call a freed instance. Clearing each pointer
    // makes a second call harmless.
    for (win16::FARPROC* p : {&s.hook_instance, &s.dialog_instance, &s.repaint_instance}) {
        if (*p) win16::FreeProcInstance(*p);
        *p = nullptr;
    }
    s.previous_hook = nullptr;
}

void SETVIDEOID(win16::WORD mode_id, const char* display_name) {
    LibraryState& s = Library();
    s.video_mode_id = mode_id;
    // Copies at most 29 characters; strncpy adds no terminator to a longer name, hence the next
    // line.
    std::strncpy(s.display_name, display_name ? display_name : "", sizeof s.display_name - 1);
    s.display_name[sizeof s.display_name - 1] = '\0';
}

void SETPALETTE(win16::WORD colours, win16::WORD windows_major, win16::WORD mode_id) {
    // The qualifier selects the palette code's function, not this export of the same name.
    capture::SETPALETTE(colours, windows_major, mode_id);
}
