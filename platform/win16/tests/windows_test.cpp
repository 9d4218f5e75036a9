// Windows, their icons and menus, the message loop and the walks over the
// desktop's windows, on the scripted desktop and on one that goes away.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/backends/virtual_win16/virtual_win16.h"
#include "platform/win16/backend.h"
#include "platform/win16/win16.h"

using namespace win16;

namespace {

// Adds nothing of its own, so what the tests see is how DefWindowProc treats each message.
LONG Plain(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Call it after Install: a class name is refused the second time, and two tests here register the
// same one, each on a fresh desktop. A failed ASSERT leaves only this helper, not the test that
// called it.
void Register(const char* name) {
    WNDCLASS wc;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = name;
    ASSERT_TRUE(RegisterClass(wc));
}

TEST(Windows, ClassesNeedANameAndAProcedure) {
    vwin::Install({"TEST", "", 3, 0});
    WNDCLASS wc;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "";
    EXPECT_FALSE(RegisterClass(wc));
    wc.lpszClassName = nullptr;
    EXPECT_FALSE(RegisterClass(wc));
    // The name is good from here on, so the next refusal can only be due to the missing procedure.
    wc.lpszClassName = "Named";
    wc.lpfnWndProc = nullptr;
    EXPECT_FALSE(RegisterClass(wc));
    wc.lpfnWndProc = Plain;
    EXPECT_TRUE(RegisterClass(wc));
    EXPECT_FALSE(RegisterClass(wc));  // once
    EXPECT_EQ(CreateWindow("Other", "x", 0, 0, 0, 0, 0, 0, 0, 0), 0);
}

TEST(Windows, AnIconIsRestoredAndClosedFromItsSystemMenu) {
    vwin::Install({"TEST", "", 3, 0});
    Register("Plain");
    const HWND icon = CreateWindow("Plain", "Icon", WS_MINIMIZE | WS_SYSMENU, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(icon, 0);
    EXPECT_TRUE(IsIconic(icon));
    ASSERT_NE(GetSystemMenu(icon, FALSE), 0);
    // Plain hands the command to DefWindowProc, which does the restoring, and later the closing.
    SendMessage(icon, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(icon));
    // Shown as an icon again, without taking the focus.
    ShowWindow(icon, SW_SHOWMINNOACTIVE);
    EXPECT_TRUE(IsIconic(icon));
    SendMessage(icon, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(icon));
    // The numbers are the show commands: 1 from the restore, 7 for SW_SHOWMINNOACTIVE. Creating
    // the icon logged nothing.
    EXPECT_EQ(vwin::Log(),
              (std::vector<std::string>{"show Icon 1", "show Icon 7", "destroy Icon"}));
    // A window without a system menu has none to give.
    const HWND bare = CreateWindow("Plain", "Bare", 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(GetSystemMenu(bare, FALSE), 0);
    EXPECT_FALSE(AppendMenu(GetSystemMenu(bare, FALSE), 0, 1, "x"));
}

// Filled by Walk, which only appends, so it has to be cleared before each new walk.
std::vector<HWND> g_walked;
BOOL Walk(HWND hwnd, LONG) {
    g_walked.push_back(hwnd);
    // TRUE asks for the next window; FALSE would end the walk early.
    return TRUE;
}

TEST(Windows, TheWalksTakeTopLevelWindowsThenTheChildrenOfOne) {
    vwin::Install({"TEST", "", 3, 0});
    // Each pair is a parent and a window: 900 is a top-level window of another program, and 901 is
    // its child.
    vwin::SetNativeWindows({{0, 900}, {900, 901}});
    Register("Plain");
    const HWND top = CreateWindow("Plain", "Top", 0, 0, 0, 0, 0, 0, 0, 0);
    const HWND child = CreateWindow("Plain", "Child", 0, 0, 0, 0, 0, top, 0, 0);
    g_walked.clear();
    EXPECT_TRUE(EnumWindows(reinterpret_cast<FARPROC>(Walk), 0));
    ASSERT_EQ(g_walked.size(), 2u);  // ours, then the other program's
    EXPECT_EQ(g_walked[0], top);
    EXPECT_FALSE(FindWindow(g_walked[1]));  // not one of ours
    // Kept in a variable because the vector is cleared before this window's children are walked.
    const HWND other = g_walked[1];
    g_walked.clear();
    EXPECT_TRUE(EnumChildWindows(top, reinterpret_cast<FARPROC>(Walk), 0));
    EXPECT_EQ(g_walked, (std::vector<HWND>{child}));
    g_walked.clear();
    EXPECT_TRUE(EnumChildWindows(other, reinterpret_cast<FARPROC>(Walk), 0));
    EXPECT_EQ(g_walked.size(), 1u);
    // A handle that names no window has no children to walk.
    EXPECT_FALSE(EnumChildWindows(0x7777, reinterpret_cast<FARPROC>(Walk), 0));
}

TEST(Windows, HandlesNeverComeRoundToNoWindow) {
    vwin::Install({"TEST", "", 3, 0});
    std::set<HANDLE> low;
    // 65,536 calls are one more than there are non-zero 16-bit values, so a 16-bit counter has to
    // wrap within the loop.
    for (int i = 0; i < 0x10000; ++i) {
        const HANDLE h = NewInstance();
        ASSERT_NE(h, 0) << "after " << i;
        // Collected rather than asserted at once; after the wrap the numbers must restart at 0x100
        // or above.
        if (h < 0x100) low.insert(h);
    }
    EXPECT_TRUE(low.empty());
}

// A desktop that goes away at its first wait.
int g_waits = 0;
bool Gone() {
    ++g_waits;
    // False tells GetMessage that no more events will come.
    return false;
}

TEST(Windows, WhenTheDesktopGoesTheProgramIsToldToQuitAndNotAskedAgain) {
    const struct {
        const char* what;
        bool (*wait)();
        int waits;
    } cases[] = {{"a desktop that goes", Gone, 1}, {"a desktop that never waits", nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The braces set every callback to null, so the program has at most a wait to call, and in
        // the second case not even that.
        Backend backend{};
        backend.wait = c.wait;
        Install(backend, {"TEST", "", 3, 0});
        g_waits = 0;
        MSG msg;
        EXPECT_FALSE(GetMessage(msg, 0, 0, 0));
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_FALSE(GetMessage(msg, 0, 0, 0));
        // Two calls to GetMessage but at most one wait: once the desktop is gone, the second call
        // answers without asking it.
        EXPECT_EQ(g_waits, c.waits);
        // Takes this case's backend out before the next case installs its own.
        Uninstall();
    }
}

}  // namespace
