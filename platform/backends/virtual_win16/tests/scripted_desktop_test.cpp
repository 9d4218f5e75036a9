// The scripted desktop the capture tests stand on: steps are taken when the
// program waits, a message box takes keys and moves before its answer, and a
// script that does not fit what is on the screen ends the run instead of
// going on quietly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/virtual_win16/virtual_win16.h"
#include "platform/win16/win16.h"

namespace {

using namespace win16;

std::vector<std::string> g_keys;
DWORD Recording(int, WORD vk, LONG data) {
    g_keys.push_back(std::to_string(vk) + (data > 0 ? "+" : "-"));
    return 0;
}

class ScriptedDesktop : public ::testing::Test {
   protected:
    void SetUp() override {
        vwin::Install({"TEST", "", 3, 0});
        g_keys.clear();
        SetWindowsHook(WH_KEYBOARD, reinterpret_cast<FARPROC>(Recording));
    }
};

TEST_F(ScriptedDesktop, KeysAndMovesBeforeTheAnswerHappenWhileTheBoxIsUp) {
    vwin::KeyDown('X');
    vwin::MoveMouse(5, 6);
    vwin::KeyUp('X');
    vwin::Answer(IDCANCEL);
    vwin::KeyDown('Y');  // after the box
    EXPECT_EQ(MessageBox(0, "text", "caption", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(g_keys, (std::vector<std::string>{"88+", "88-"}));
    EXPECT_EQ(vwin::Pointer(), (POINT{5, 6}));
    EXPECT_EQ(vwin::Log(), (std::vector<std::string>{"box 01 caption|text", "answer IDCANCEL"}));
    EXPECT_EQ(vwin::StepsLeft(), 1u);
}

TEST_F(ScriptedDesktop, AScriptThatDoesNotFitTheScreenEndsTheRun) {
    // A box whose next step is no answer, nor a key or a move.
    vwin::SysCommand("Nothing", 1);
    vwin::Answer(IDOK);
    EXPECT_THROW(MessageBox(0, "text", "caption", MB_OK), vwin::ScriptEnded);
    // A dialog step with no dialog open.
    for (auto step : {+[] { vwin::Click(1); }, +[] { vwin::Enter(); }, +[] { vwin::Snap(); }}) {
        vwin::Install({"TEST", "", 3, 0});
        step();
        EXPECT_THROW(vwin::RunSteps(), vwin::ScriptEnded);
    }
    // An answer with no box.
    vwin::Install({"TEST", "", 3, 0});
    vwin::Answer(IDOK);
    EXPECT_THROW(vwin::RunSteps(), vwin::ScriptEnded);
}

TEST_F(ScriptedDesktop, TheRefillIsAskedWhenTheScriptRunsDry) {
    int asked = 0;
    vwin::SetRefill([&](vwin::Context where) {
        EXPECT_EQ(where, vwin::Context::kDesktop);
        if (++asked > 2) return false;
        vwin::KeyDown('A' + asked);
        return true;
    });
    vwin::RunSteps();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(g_keys, (std::vector<std::string>{"66+", "67+"}));
    EXPECT_EQ(vwin::StepsLeft(), 0u);
}

LONG Quiet(HWND, WORD, WORD, LONG) {
    return 0;
}

TEST_F(ScriptedDesktop, ACommandGoesToTheFirstWindowOfItsClass) {
    for (const char* name : {"First", "Second"}) {
        WNDCLASS wc;
        wc.lpfnWndProc = Quiet;
        wc.lpszClassName = name;
        ASSERT_TRUE(RegisterClass(wc));
    }
    const HWND first = CreateWindow("First", "1", 0, 0, 0, 0, 0, 0, 0, 0);
    const HWND second = CreateWindow("Second", "2", 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    vwin::SysCommand("Second", 7);
    MSG msg;
    ASSERT_TRUE(GetMessage(msg, 0, 0, 0));
    EXPECT_EQ(msg.hwnd, second);
    EXPECT_EQ(msg.message, WM_SYSCOMMAND);
    EXPECT_EQ(msg.wParam, 7);
}

const ControlTemplate kFieldFirst[] = {
    {ControlKind::kEdit, 10, 0, 0, 40, 12, "", WS_TABSTOP},
    {ControlKind::kPushButton, 11, 0, 20, 40, 12, "Go", WS_TABSTOP},
};
const DialogTemplate kTemplate = {WS_POPUP, 0, 0, 60, 40, "T", kFieldFirst, 2};
BOOL Closing(HWND d, WORD m, WORD w, LONG) {
    if (m == WM_COMMAND && w == 11) EndDialog(d, 0);
    return TRUE;
}

TEST_F(ScriptedDesktop, ASnapshotNamesTheControlWithTheFocusFirstOneToo) {
    const HINSTANCE instance = NewInstance();
    AddDialogResource(instance, 1, &kTemplate);
    vwin::Snap();
    vwin::Tab();
    vwin::Snap();
    vwin::Click(11);
    DialogBox(instance, 1, 0, reinterpret_cast<FARPROC>(Closing));
    ASSERT_EQ(vwin::Snapshots().size(), 2u);
    EXPECT_EQ(vwin::Snapshots()[0].focus_id, 10);
    EXPECT_EQ(vwin::Snapshots()[1].focus_id, 11);
}

}  // namespace
