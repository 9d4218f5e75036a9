// Dialog resource 1, the Save-as dialog.
#pragma once

#include "capture/library/library.h"
#include "platform/win16/win16.h"

namespace capture {

using win16::ControlKind;

// The ids tie these rows to SNAPITDLGPROC and InitDialog, which fills the empty texts when the
// dialog opens. Two rows share kIdDirectory, the id given to DlgDirList; keep the empty one ahead
// of the fixed advice.
inline constexpr win16::ControlTemplate kSaveDialogControls[] = {
    {ControlKind::kStatic, -1, 6, 6, 60, 8, "Save screen as:", 0},
    {ControlKind::kEdit, kIdFileName, 6, 18, 80, 12, "",
     win16::WS_BORDER | win16::WS_TABSTOP | win16::ES_AUTOHSCROLL},
    {ControlKind::kCheckBox, kIdWithCursor, 6, 34, 86, 12, "Capture with cursor",
     win16::WS_TABSTOP},
    {ControlKind::kStatic, kIdDisplayName, 6, 48, 160, 8, "", 0},
    {ControlKind::kStatic, kIdDirectory, 6, 58, 160, 8, "", 0},
    {ControlKind::kStatic, kIdDirectory, 6, 68, 160, 8, "When capturing menus, use TAB and ENTER.",
     0},
    {ControlKind::kDefPushButton, kIdCapture, 104, 8, 40, 14, "Capture", win16::WS_TABSTOP},
    {ControlKind::kPushButton, kIdCancel, 104, 26, 40, 14, "Cancel", win16::WS_TABSTOP},
};

// The size must enclose the controls: they reach 166 across and 76 down, within 172 by 82. The
// control count follows the array by itself.
inline constexpr win16::DialogTemplate kSaveDialogTemplate = {
    win16::WS_POPUP | win16::WS_CAPTION | win16::DS_MODALFRAME,
    40,
    20,
    172,
    82,
    "Zentrope Windows Capture",
    kSaveDialogControls,
    static_cast<int>(sizeof kSaveDialogControls / sizeof kSaveDialogControls[0]),
};

}  // namespace capture
