/*
 * Runs the Save-as dialog and the capture it starts. SNAPITDLGPROC fills the dialog on
 * WM_INITDIALOG, then either starts the capture or undoes the session on Cancel. The capture
 * checks the name, closes the dialog, has the windows redrawn, puts the pointer back and only then
 * reads the screen, so what the dialog covered is visible again. The handlers share the state
 * behind Library(), which carries the name, the cursor option and the saved pointer from one
 * message to the next.
 */
#include <cstring>

#include "capture/library/capture_screen.h"
#include "capture/library/exports.h"
#include "capture/library/library.h"

namespace capture {

namespace {

using namespace win16;

void InitDialog(HWND dialog) {
    LibraryState& s = Library();
    // Kept for Cancel, which puts this value back.
    s.saved_option = s.with_cursor;
    GetCursorPos(s.saved_pointer);
    // The shape now: what setting the arrow replaces, put back at once.
    s.saved_cursor = SetCursor(LoadCursor(0, IDC_ARROW));
    SetCursor(s.saved_cursor);
    SendDlgItemMessage(dialog, kIdFileName, EM_LIMITTEXT, kFileNameChars, 0);
    SetDlgItemText(dialog, kIdFileName, s.file_name);
    SetDlgItemText(dialog, kIdDisplayName, s.display_name);
    char pattern[] = "*";
    DlgDirList(dialog, pattern, 0, kIdDirectory, 0);
    CheckDlgButton(dialog, kIdWithCursor, s.with_cursor ? 1 : 0);
}

void RestorePointer() {
    const LibraryState& s = Library();
    SetCursorPos(s.saved_pointer.x, s.saved_pointer.y);
    SetCursor(s.saved_cursor);
}

void NotValid(HWND dialog) {
    MessageBeep(0);
    MessageBox(dialog, "Not a valid filename.", kCaption, MB_OK | MB_ICONSTOP);
}

void Capture(HWND dialog) {
    LibraryState& s = Library();
    // The limit of 81 counts the terminating zero. With 80 characters typed and four more appended
    // by ForceExtension, the 85 bytes of file_name are just filled.
    GetDlgItemText(dialog, kIdFileName, s.file_name, kFileNameChars + 1);
    ForceExtension(s.file_name);
    OFSTRUCT of;
    // OF_PARSE only checks the form of the name; nothing is opened or created yet.
    if (OpenFile(s.file_name, of, OF_PARSE) == HFILE_ERROR) {
        NotValid(dialog);
        return;
    }
    const bool exists = OpenFile(s.file_name, of, OF_EXIST) != HFILE_ERROR;
    if (exists) {
        MessageBeep(0);
        // At most 18 + 84 + 2 characters and the zero, 105 bytes, go into the 116 of message.
        std::strcpy(s.message, "Replace Existing '");
        std::strcat(s.message, s.file_name);
        std::strcat(s.message, "'?");
        if (MessageBox(dialog, s.message, kCaption, MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
            return;
    }
    // An old picture is only opened for writing here, not emptied: it stays
    // whole until the new one is whole beside it.
    if (OpenFile(s.file_name, of, exists ? OF_EXIST | OF_READWRITE : OF_CREATE) == HFILE_ERROR) {
        NotValid(dialog);
        return;
    }
    s.with_cursor = IsDlgButtonChecked(dialog, kIdWithCursor) != 0;
    EndDialog(dialog, 1);
    // Everything the dialog covered is drawn again before the screen is read.
    EnumWindows(s.repaint_instance, 0);
    RestorePointer();
    // A display count, not a flag: this hide is matched by the show at the end, which a failed
    // capture reaches too.
    if (!s.with_cursor) ShowCursor(FALSE);
    const uint16_t status = CaptureScreen(s.file_name, s.video_mode_id);
    if (status != 0) {
        MessageBeep(0);
        MessageBox(dialog, "Error in capturing screen.", kCaption, MB_OK | MB_ICONSTOP);
    }
    if (s.build == Build::kKest3Dll) MessageBeep(0);
    if (!s.with_cursor) ShowCursor(TRUE);
}

}  // namespace

}  // namespace capture

using namespace capture;

win16::BOOL SNAPITDLGPROC(win16::HWND dialog, win16::WORD message, win16::WORD wParam,
                          win16::LONG lParam) {
    using namespace win16;
    switch (message) {
        case WM_INITDIALOG: InitDialog(dialog); return TRUE;
        case WM_COMMAND:
            switch (wParam) {
                case kIdCapture: Capture(dialog); break;
                case kIdCancel:
                    Library().with_cursor = Library().saved_option;
                    EndDialog(dialog, 0);
                    RestorePointer();
                    break;
                case kIdFileName:
                    if (HIWORD(static_cast<DWORD>(lParam)) == EN_CHANGE) {
                        // One character and the zero are enough to tell an empty field from a
                        // filled one.
                        char probe[2];
                        const bool has_text = GetDlgItemText(dialog, kIdFileName, probe, 2) > 0;
                        EnableWindow(GetDlgItem(dialog, kIdCapture), has_text ? TRUE : FALSE);
                    }
                    break;
                default: break;  // IDCANCEL from Escape among them
            }
            return TRUE;
        default: return FALSE;
    }
}

// Draws the children before the window itself. The result 1 keeps an enumeration going; 0 would
// stop it.
win16::BOOL UPDATEALLWINDOWS(win16::HWND hwnd, win16::LONG) {
    win16::EnumChildWindows(hwnd, Library().repaint_instance, 0);
    if (win16::IsWindowVisible(hwnd)) win16::UpdateWindow(hwnd);
    return 1;
}
