// Dialog resource 1000, the About box, in each build's sizes.
#pragma once

#include "capture/frontend/frontend.h"
#include "platform/win16/win16.h"

namespace frontend {

using win16::ControlKind;

// Both templates share this text, so a change of wording has to fit the narrower control, 173
// units against 216.
inline constexpr char kNotice[] = "Free to copy and to give away with Zentrope shows.";
inline constexpr char kAuthors[] = "Written by the Zentrope utilities team.";

// An id of -1 marks the controls that no code looks up. The kIdDisplayName text is empty here
// because ABOUTDLGPROC fills it on WM_INITDIALOG.
inline constexpr win16::ControlTemplate kAboutControls3[] = {
    {ControlKind::kIcon, -1, 6, 10, 16, 17, "ABOUTSNAPIT", 0},
    {ControlKind::kStatic, -1, 60, 10, 102, 8, "Zentrope Windows Capture", 0},
    {ControlKind::kStatic, -1, 80, 22, 44, 8, "Version 3.6.0", 0},
    {ControlKind::kStatic, -1, 14, 34, 173, 8, kNotice, 0},
    {ControlKind::kDefPushButton, kIdOk, 86, 48, 36, 14, "Ok", win16::WS_TABSTOP},
    {ControlKind::kBlackRect, -1, 0, 68, 208, 2, "", 0},
    {ControlKind::kStatic, kIdDisplayName, 6, 76, 160, 8, "", 0},
    {ControlKind::kStatic, -1, 6, 90, 174, 8,
     "Trigger Keys: Ctrl+Alt+Minus or Ctrl+Shift+Backspace", 0},
    {ControlKind::kStatic, -1, 6, 104, 122, 8, kAuthors, 0},
};

// Same controls and order as kAboutControls3, with wider texts. The spelling BackSpace differs
// from the other table, and the tests compare it exactly.
inline constexpr win16::ControlTemplate kAboutControls2[] = {
    {ControlKind::kIcon, -1, 6, 10, 16, 17, "ABOUTSNAPIT", 0},
    {ControlKind::kStatic, -1, 60, 10, 112, 8, "Zentrope Windows Capture", 0},
    {ControlKind::kStatic, -1, 80, 22, 52, 8, "Version 3.6.0", 0},
    {ControlKind::kStatic, -1, 6, 34, 216, 8, kNotice, 0},
    {ControlKind::kDefPushButton, kIdOk, 86, 48, 36, 14, "Ok", win16::WS_TABSTOP},
    {ControlKind::kBlackRect, -1, 0, 68, 230, 2, "", 0},
    {ControlKind::kStatic, kIdDisplayName, 6, 76, 160, 8, "", 0},
    {ControlKind::kStatic, -1, 6, 90, 208, 8,
     "Trigger Keys: Ctrl+Alt+Minus or Ctrl+Shift+BackSpace", 0},
    {ControlKind::kStatic, -1, 6, 104, 140, 8, kAuthors, 0},
};

// The black bar is as wide as the box, 208 here, so the two change together. The final 9 is the
// number of controls and has to follow the array.
inline constexpr win16::DialogTemplate kAboutBox3 = {
    win16::WS_POPUP | win16::DS_MODALFRAME, 20, 20, 208, 118, "", kAboutControls3, 9};
// Here both the box and its bar are 230 wide.
inline constexpr win16::DialogTemplate kAboutBox2 = {
    win16::WS_POPUP | win16::DS_MODALFRAME, 20, 20, 230, 118, "", kAboutControls2, 9};

}  // namespace frontend
