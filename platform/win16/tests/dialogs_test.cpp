#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/virtual_win16/virtual_win16.h"
#include "platform/win16/backend.h"
#include "platform/win16/win16.h"

using namespace win16;

namespace {

const ControlTemplate kControls[] = {
    {ControlKind::kStatic, -1, 0, 0, 10, 8, "Label", 0},
    {ControlKind::kEdit, 10, 0, 10, 40, 12, "", WS_TABSTOP | WS_BORDER},
    {ControlKind::kCheckBox, 11, 0, 24, 40, 12, "Box", WS_TABSTOP},
    {ControlKind::kDefPushButton, 12, 50, 0, 30, 14, "Go", WS_TABSTOP},
    {ControlKind::kPushButton, 13, 50, 20, 30, 14, "Stop", WS_TABSTOP},
};
const DialogTemplate kTemplate = {WS_POPUP | WS_CAPTION, 0, 0, 90, 40, "T", kControls, 5};

// Global because a dialog procedure gets no pointer to the test; cleared before use.
std::vector<std::string> g_heard;

BOOL Proc(HWND dialog, WORD message, WORD wParam, LONG lParam) {
    if (message == WM_INITDIALOG) {
        SendDlgItemMessage(dialog, 10, EM_LIMITTEXT, 4, 0);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    // Logs each command in order of arrival, marking edit changes by the high word of lParam.
    g_heard.push_back(std::to_string(wParam) + (HIWORD(lParam) == EN_CHANGE ? " change" : ""));
    if (wParam == 13) EndDialog(dialog, 7);
    // Disabling itself is what makes the later Enter and click on 12 go unheard.
    if (wParam == 12) EnableWindow(GetDlgItem(dialog, 12), FALSE);
    return TRUE;
}

TEST(Dialogs, InputReachesTheProcedureAsWindowsSendsIt) {
    vwin::Install({"TEST", "", 3, 0});
    g_heard.clear();
    const HINSTANCE instance = NewInstance();
    AddDialogResource(instance, 5, &kTemplate);
    vwin::Type(10, "abcdef");  // kept to 4 characters
    vwin::Type(11, "q");       // no field: nothing
    vwin::Type(99, "q");       // no such control: nothing
    vwin::Click(11);           // toggles the check box
    vwin::Escape();            // IDCANCEL, which this procedure ignores
    vwin::Enter();             // the default button, which disables itself
    vwin::Enter();             // now nothing
    vwin::Click(12);           // nothing either
    vwin::Snap();
    vwin::Click(13);
    EXPECT_EQ(DialogBox(instance, 5, 0, reinterpret_cast<FARPROC>(Proc)), 7);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"10 change", "10 change", "10 change", "10 change",
                                                 "11", "2", "12", "13"}));
    const auto& snap = vwin::Snapshots().at(0);
    EXPECT_EQ(snap.Find(10)->text, "abcd");
    EXPECT_TRUE(snap.Find(11)->checked);
    EXPECT_FALSE(snap.Find(12)->enabled);
    EXPECT_EQ(DialogBox(instance, 6, 0, reinterpret_cast<FARPROC>(Proc)), -1);
}

BOOL Closer(HWND d, WORD m, WORD w, LONG) {
    if (m == WM_COMMAND && w == 13) EndDialog(d, 0);
    return m == WM_INITDIALOG || m == WM_COMMAND;
}

TEST(Dialogs, FocusStartsAtTheFirstTabStopAndTabCycles) {
    vwin::Install({"TEST", "", 3, 0});
    const HINSTANCE instance = NewInstance();
    AddDialogResource(instance, 5, &kTemplate);
    vwin::Snap();
    for (int i = 0; i < 4; ++i) {
        vwin::Tab();
        vwin::Snap();
    }
    vwin::Tab(true);
    vwin::Snap();
    // Without this click nothing in the script would end the dialog.
    vwin::Click(13);
    DialogBox(instance, 5, 0, reinterpret_cast<FARPROC>(Closer));
    std::vector<int> focus;
    for (const auto& s : vwin::Snapshots()) focus.push_back(s.focus_id);
    // The label has no WS_TABSTOP and is passed over. Four tabs go from 10 through 11, 12 and 13
    // back to 10; the backward one wraps to 13.
    EXPECT_EQ(focus, (std::vector<int>{10, 11, 12, 13, 10, 13}));
}

BOOL SaysNo(HWND d, WORD m, WORD w, LONG) {
    if (m == WM_COMMAND && w == 13) EndDialog(d, 0);
    return m == WM_COMMAND;  // FALSE to WM_INITDIALOG: no focus given
}

TEST(Dialogs, AProcedureThatSaysNoToTheFocusGetsNoneUntilTab) {
    vwin::Install({"TEST", "", 3, 0});
    const HINSTANCE instance = NewInstance();
    AddDialogResource(instance, 5, &kTemplate);
    vwin::Snap();
    vwin::Tab();
    vwin::Snap();
    vwin::Click(13);
    DialogBox(instance, 5, 0, reinterpret_cast<FARPROC>(SaysNo));
    ASSERT_EQ(vwin::Snapshots().size(), 2u);
    EXPECT_EQ(vwin::Snapshots()[0].focus_id, -1);
    EXPECT_EQ(vwin::Snapshots()[1].focus_id, 10);
}

std::vector<std::string> g_read;
BOOL Reading(HWND d, WORD m, WORD, LONG) {
    if (m != WM_INITDIALOG) return FALSE;
    SetDlgItemText(d, 10, "Old");
    for (int max : {0, 1, 2, 3, 4, 8}) {
        char buffer[8] = "xxxxxxx";
        const int n = GetDlgItemText(d, 10, buffer, max);
        g_read.push_back(std::to_string(n) + " " + std::string(buffer, 7).c_str());
    }
    EndDialog(d, 0);
    return TRUE;
}

// A buffer of max bytes takes max - 1 characters and the end; none at all
// takes nothing.
TEST(Dialogs, ATextIsReadIntoTheRoomGiven) {
    vwin::Install({"TEST", "", 3, 0});
    const HINSTANCE instance = NewInstance();
    AddDialogResource(instance, 5, &kTemplate);
    g_read.clear();
    DialogBox(instance, 5, 0, reinterpret_cast<FARPROC>(Reading));
    EXPECT_EQ(g_read,
              (std::vector<std::string>{"0 xxxxxxx", "0 ", "1 O", "2 Ol", "3 Old", "3 Old"}));
}

// A dialog handle that is no open dialog (closed, or never one) names no
// controls: the calls do nothing and read nothing.
TEST(Dialogs, CallsOnAHandleThatIsNoOpenDialogDoNothing) {
    vwin::Install({"TEST", "", 3, 0});
    const HWND none = 0x7777;
    EXPECT_EQ(GetDlgItem(none, 10), 0);
    SetDlgItemText(none, 10, "x");
    char text[8] = "old";
    EXPECT_EQ(GetDlgItemText(none, 10, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SendDlgItemMessage(none, 10, EM_LIMITTEXT, 3, 0), 0);
    EXPECT_EQ(IsDlgButtonChecked(none, 11), 0);
    EndDialog(none, 1);
    // What the desktop delivers for a dialog that has gone meanwhile.
    DialogEdit(none, 10, "x");
    DialogType(none, 10, "x");
    DialogClick(none, 12);
    DialogEnter(none);
    DialogEscape(none);
    DialogTab(none, false);
    EXPECT_TRUE(vwin::Log().empty());
}

int g_clicks = 0;
BOOL EndsOnStop(HWND d, WORD m, WORD w, LONG) {
    if (m == WM_COMMAND && w == 13 && ++g_clicks == 1) {
        EndDialog(d, 7);
        // A second click the desktop had already queued, and more input.
        DialogClick(d, 13);
        DialogEnter(d);
        DialogEscape(d);
        DialogEdit(d, 10, "late");
    }
    if (m == WM_COMMAND && w != 13) ++g_clicks;
    return TRUE;
}

// Input that reaches a dialog after it has ended, before it is gone, is
// not acted on: a double click on a button acts once.
TEST(Dialogs, InputAfterTheEndIsNotActedOn) {
    vwin::Install({"TEST", "", 3, 0});
    const HINSTANCE instance = NewInstance();
    AddDialogResource(instance, 5, &kTemplate);
    g_clicks = 0;
    vwin::Click(13);
    EXPECT_EQ(DialogBox(instance, 5, 0, reinterpret_cast<FARPROC>(EndsOnStop)), 7);
    EXPECT_EQ(g_clicks, 1);
}

BOOL Naming(HWND d, WORD m, WORD w, LONG) {
    if (m == WM_INITDIALOG) SetDlgItemText(d, 10, "Old");
    if (m == WM_COMMAND && w == 13) EndDialog(d, 0);
    return m == WM_INITDIALOG || m == WM_COMMAND;
}

// The dialog manager selects an edit field's text when it gives it the
// focus (first and by Tab), so what is typed replaces it; then typing goes
// in at the caret.
TEST(Dialogs, AnEditFieldGivenTheFocusHasItsTextSelected) {
    vwin::Install({"TEST", "", 3, 0});
    const HINSTANCE instance = NewInstance();
    AddDialogResource(instance, 5, &kTemplate);
    vwin::Snap();
    vwin::Type(10, "ab");
    vwin::Snap();
    for (int i = 0; i < 4; ++i) vwin::Tab();  // round to the field again
    vwin::Snap();
    vwin::Type(10, "z");
    vwin::Snap();
    vwin::Click(13);
    DialogBox(instance, 5, 0, reinterpret_cast<FARPROC>(Naming));
    const auto& snaps = vwin::Snapshots();
    ASSERT_EQ(snaps.size(), 4u);
    const Control* first = snaps[0].Find(10);
    EXPECT_EQ(first->text, "Old");
    EXPECT_EQ(std::pair(first->sel_start, first->sel_end), std::pair(0, 3));
    EXPECT_EQ(snaps[1].Find(10)->text, "ab");
    const Control* tabbed = snaps[2].Find(10);
    EXPECT_EQ(std::pair(tabbed->sel_start, tabbed->sel_end), std::pair(0, 2));
    EXPECT_EQ(snaps[3].Find(10)->text, "z");
}

}  // namespace
