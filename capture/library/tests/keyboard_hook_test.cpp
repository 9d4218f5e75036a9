/*
 * Plays scripted key presses through the library's keyboard hook and checks which keys open a
 * dialog or message box, which are passed on and which are swallowed. A case loads a build afresh,
 * lines up its input with Script and plays it with RunSteps; the results mean something only after
 * that. Keys passed on are gathered in g_passed by the fixture's recording hook and, separately,
 * by the desktop as the application's keys. Three tests call the hook or deliver a key directly,
 * without a script.
 */
#include <sstream>

#include "library_fixture.h"

namespace {

using capture::Build;
using namespace capture_test;

// Scripts: "C+" Ctrl down, "A" Alt, "S" Shift, "K" keypad minus, "M" main
// minus, "B" Backspace, "P" Space, "X" a letter; "cancel" clicks Cancel in
// the open Save-as dialog, "ok" answers the open message box.
void Script(const std::string& script) {
    std::istringstream in(script);
    std::string t;
    while (in >> t) {
        // The two words are matched before the key switch, since "cancel" or "ok" would otherwise
        // fall to the default case and come out as a release of the letter key.
        if (t == "cancel") {
            vwin::Click(capture::kIdCancel);
            continue;
        }
        if (t == "ok") {
            vwin::Answer(win16::IDOK);
            continue;
        }
        int vk = 0x58;
        switch (t[0]) {
            case 'C': vk = capture::kVkControl; break;
            case 'A': vk = capture::kVkMenu; break;
            case 'S': vk = capture::kVkShift; break;
            case 'K': vk = capture::kVkSubtract; break;
            case 'M': vk = 0xBD; break;
            case 'B': vk = capture::kVkBackspace; break;
            case 'P': vk = capture::kVkSpace; break;
            default: break;
        }
        // Anything but "+" in second place counts as a release. A one-character token does too,
        // because t[1] is then the string's terminating null.
        if (t[1] == '+')
            vwin::KeyDown(vk);
        else
            vwin::KeyUp(vk);
    }
}

// A row of the table: the script, and what must be seen once it has run. `passed` is the script
// without its "cancel" and "ok" words and without the key events that the library swallows. In "C+
// S+ B+ cancel A+ K+ S- B- cancel K- A- C-", B+ completes Ctrl+Shift+Backspace and is dropped. A+
// and K+ then match nothing, and B- leaves just Ctrl+Alt+keypad minus, so that release is dropped
// as well.
struct HookCase {
    const char* what;
    const char* script;
    int dialogs;      // Save-as dialogs opened
    int dedications;  // KEST3DLL's message box
    const char* passed;
};

// Cases both builds share.
const HookCase kCommonCases[] = {
    {"keypad minus with Ctrl+Alt opens the dialog; only that key is kept",
     "C+ A+ K+ cancel K- A- C-", 1, 0, "C+ A+ K- A- C-"},
    {"the main keyboard's minus is not tracked", "C+ A+ M+ M- A- C-", 0, 0, "C+ A+ M+ M- A- C-"},
    {"order of pressing does not matter", "K+ A+ C+ cancel C- A- K-", 1, 0, "K+ A+ C- A- K-"},
    {"Ctrl+Alt+Shift+keypad minus does nothing; releasing Shift opens it",
     "C+ A+ S+ K+ S- cancel K- A- C-", 1, 0, "C+ A+ S+ K+ K- A- C-"},
    {"Ctrl+Shift+Backspace opens the dialog", "C+ S+ B+ cancel B- S- C-", 1, 0, "C+ S+ B- S- C-"},
    {"Alt+Shift+Backspace does not", "A+ S+ B+ B- S- A-", 0, 0, "A+ S+ B+ B- S- A-"},
    {"while the dialog is up the trigger keys are passed on", "C+ A+ K+ K- K+ cancel K- A- C-", 1,
     0, "C+ A+ K- K+ K- A- C-"},
    {"a repeat of the held key after the dialog opens it again",
     "C+ A+ K+ cancel K+ cancel K- A- C-", 2, 0, "C+ A+ K- A- C-"},
    {"a release that leaves exactly a trigger down opens it",
     "C+ S+ B+ cancel A+ K+ S- B- cancel K- A- C-", 2, 0, "C+ S+ A+ K+ S- K- A- C-"},
    {"untracked keys go by and do not change the state", "C+ A+ X+ K+ cancel X- K- A- C-", 1, 0,
     "C+ A+ X+ X- K- A- C-"},
};

// Reloading inside the inner loop keeps a case from inheriting held keys, log entries or g_passed
// from the one before.
TEST(KeyboardHook, TriggerCombinationsInBothBuilds) {
    for (Build build : {Build::kKest3Dll, Build::kKestDll}) {
        for (const HookCase& c : kCommonCases) {
            SCOPED_TRACE(std::string(build == Build::kKest3Dll ? "KEST3DLL: " : "KESTDLL: ") +
                         c.what);
            LoadLibrary(build);
            Script(c.script);
            vwin::RunSteps();
            EXPECT_EQ(Count("dialog Zentrope Windows Capture"), c.dialogs);
            // The bare prefix counts message boxes of any kind, so an unexpected error box fails
            // the case too.
            EXPECT_EQ(Count("box"), c.dedications);
            EXPECT_EQ(g_passed, c.passed);
            // The key that completes a trigger is the library's alone.
            EXPECT_EQ(ApplicationKeys(), c.passed);
            // The scripts release all the keys they press, so a bit still set here means that a
            // press or release was missed, including one that came while the dialog was up.
            EXPECT_EQ(capture::Library().trigger_state, 0);
            EXPECT_FALSE(capture::Library().dialog_active);
        }
    }
}

// The same keys give different results because KEST3DLL tracks Space and KESTDLL does not. In "P+
// C+ B+ S+", the S+ leaves four tracked keys down in KEST3DLL, which is no exact trigger; KESTDLL
// sees only Ctrl+Shift+Backspace, opens the dialog and swallows S+.
TEST(KeyboardHook, SpaceCombinationPerBuild) {
    const struct {
        Build build;
        const char* script;
        int dialogs;
        int dedications;
        const char* passed;
    } cases[] = {
        {Build::kKest3Dll, "C+ S+ P+ ok P- S- C-", 0, 1, "C+ S+ P- S- C-"},
        {Build::kKestDll, "C+ S+ P+ P- S- C-", 0, 0, "C+ S+ P+ P- S- C-"},
        // Space held spoils Ctrl+Shift+Backspace in KEST3DLL only.
        {Build::kKest3Dll, "P+ C+ B+ S+ S- B- C- P-", 0, 0, "P+ C+ B+ S+ S- B- C- P-"},
        {Build::kKestDll, "P+ C+ B+ S+ cancel S- B- C- P-", 1, 0, "P+ C+ B+ S- B- C- P-"},
        // With the dedication up, keys are passed on; the release of
        // Backspace leaves Ctrl+Shift+Space down again.
        {Build::kKest3Dll, "C+ S+ P+ B+ ok B- ok P- S- C-", 0, 2, "C+ S+ B+ P- S- C-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LoadLibrary(c.build);
        Script(c.script);
        vwin::RunSteps();
        EXPECT_EQ(Count("dialog Zentrope Windows Capture"), c.dialogs);
        EXPECT_EQ(Count("box 00 Dedication|"), c.dedications);
        EXPECT_EQ(g_passed, c.passed);
        EXPECT_EQ(ApplicationKeys(), c.passed);
    }
}

TEST(KeyboardHook, OtherHookCodesArePassedOnUntouched) {
    LoadLibrary(Build::kKest3Dll);
    // The three presses together would be a trigger under hook code 0. With code 3 they must
    // return 0, which lets the key through, and leave the state alone.
    for (win16::WORD vk : {capture::kVkControl, capture::kVkMenu, capture::kVkSubtract}) {
        EXPECT_EQ(KEYBOARDHOOK(3, vk, win16::KeyDataFor(true, 0)), 0u);
    }
    EXPECT_EQ(capture::Library().trigger_state, 0);
    EXPECT_EQ(g_passed, "C+ A+ K+");
}

// A release normally has the top bit of the key data set, which makes it negative as a LONG. Zero
// lacks that bit and must still clear the key, so the test for a press is "greater than zero", not
// "not negative".
TEST(KeyboardHook, KeyDataZeroIsARelease) {
    LoadLibrary(Build::kKest3Dll);
    KEYBOARDHOOK(0, capture::kVkControl, win16::KeyDataFor(true, 0));
    EXPECT_EQ(capture::Library().trigger_state, capture::kBitCtrl);
    KEYBOARDHOOK(0, capture::kVkControl, 0);
    EXPECT_EQ(capture::Library().trigger_state, 0);
}

TEST(KeyboardHook, TermRemovesTheHook) {
    LoadLibrary(Build::kKest3Dll);
    SNAPITLIBTERM();
    // The script has no "cancel" because no dialog may open once the hook is gone.
    Script("C+ A+ K+ K- A- C-");
    vwin::RunSteps();
    EXPECT_EQ(Count("dialog"), 0);
    // Only the test's hook is left, and it sees every key.
    EXPECT_EQ(g_passed, "C+ A+ K+ K- A- C-");
}

// Sets the library up by hand, because LoadLibrary asserts that SNAPITLIBINIT succeeds. Failing
// with room for 0, 1 and 2 instances means that the start needs at least three, and that a partly
// made set must not leave the hook in.
TEST(LibraryStart, FailsWhenAProcedureInstanceCannotBeMade) {
    for (int room : {0, 1, 2}) {
        SCOPED_TRACE(room);
        vwin::Install({"TEST", "", 3, 0});
        capture::ResetLibrary();
        capture::LibMain(win16::NewInstance(), Build::kKest3Dll);
        win16::SetProcInstanceRoom(room);
        EXPECT_EQ(SNAPITLIBINIT(), 0);
        // The front end then shuts the library down: no hook stays.
        SNAPITLIBTERM();
        EXPECT_FALSE(win16::DeliverKey(capture::kVkControl, win16::KeyDataFor(true, 0)));
        EXPECT_EQ(capture::Library().trigger_state, 0);
    }
}

}  // namespace
