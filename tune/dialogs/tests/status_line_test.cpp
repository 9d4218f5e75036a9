// The status-line operations, run on the virtual machine: what row 1 shows
// and in which colours, which keys answer, and what the speaker does.
#include "tune/dialogs/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/virtual/vm.h"
#include "platform/kit/entries.h"
#include "platform/kit/kit.h"
#include "platform/pc/keymap.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "tune/core/tone.h"
#include "tune/core/tune_state.h"

namespace {

// Three different dialog attributes let a check tell which colour an operation used; kScreenAttr
// differs from them all, so an untouched cell can be recognised.
constexpr uint8_t kHigh = 0x71, kNormal = 0x1E, kSecondary = 0x17;
constexpr uint8_t kScreenAttr = 0x42;

// Filled in by the program running on the virtual machine and read by the test body afterwards. It
// goes through a global because the program lambdas capture nothing.
struct Outcome {
    bool done = false;
    int key = -1;
    bool yes = false;
    // Starts true so that a test expecting false passes only if the program got far enough to
    // store the real answer.
    bool key_left_waiting = true;
    tune::EditorKey editor_key;
    std::vector<tune::EditorKey> editor_keys;
};
Outcome g_out;

// Every cell of rows 1 and 2 marked, so clearing and stray writes show.
void PrepareScreen() {
    kit::Init();
    kit::ResetEntries();
    tune::ResetDialogs();
    tune::ResetTuneState();
    tune::BuildPitchTables();
    tune::SetDialogColours(kHigh, kNormal, kSecondary);
    for (int row = 1; row <= 2; ++row) {
        for (int col = 1; col <= pc::kCols; ++col)
            pc::CellAt(row, col) = pc::Cell{'#', kScreenAttr};
    }
    // Parked away from rows 1 and 2, so text that turns up on row 1 shows that the operation
    // placed it there itself.
    pc::SetCursor(pc::CursorState{10, 10, 6, 7, false});
}

// Compares the whole row, blanks included: the text is padded to pc::kCols and each cell must
// carry attr, so a leftover '#' or one cell in another colour fails. The text must not be longer
// than the row, since the padding length is an unsigned difference.
bool RowIs(int row, const std::string& text, uint8_t attr) {
    std::string padded = text + std::string(pc::kCols - text.size(), ' ');
    if (vm::RowText(row) != padded) return false;
    for (int col = 1; col <= pc::kCols; ++col) {
        if (vm::AttrAt(row, col) != attr) return false;
    }
    return true;
}

class StatusLineTest : public ::testing::Test {
   protected:
    void SetUp() override { g_out = Outcome{}; }
    // Several programs here end in an endless key loop, so the machine has to be stopped from
    // outside after each test.
    void TearDown() override { vm::Stop(); }
};

TEST_F(StatusLineTest, ClearStatusLineClearsRowOneAndStartsOutputThere) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        tune::ClearStatusLine(0x5C);
        kit::Write("Hello");
        return 0;
    });
    ASSERT_TRUE(vm::Ended());
    EXPECT_TRUE(RowIs(1, "Hello", 0x5C));
    EXPECT_EQ(vm::RowText(2), std::string(80, '#'));
    EXPECT_EQ(kit::TextColour(), 0x5C);
    EXPECT_EQ(pc::GetCursor().row, 1);
    // "Hello" fills columns 1 to 5, which leaves the cursor on column 6.
    EXPECT_EQ(pc::GetCursor().col, 6);
}

TEST_F(StatusLineTest, AskKeyAsksInThePromptColourAndClearsInTheAfterColour) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        kit::KeySet keys = kit::KeysOf("BFH");
        // Esc is added by its code, 27, next to the letters.
        keys.set(27);
        g_out.key = tune::AskKey("Block, Fugue or Harmony?", 1, 1, kHigh, kNormal, keys);
        g_out.done = true;
        for (;;) pc::ReadKeystroke();  // idle until the test stops it
    });
    // The program is now blocked inside AskKey, so this is the prompt as the user sees it. The
    // trailing blank makes no difference, because RowIs pads with blanks anyway.
    EXPECT_TRUE(RowIs(1, "Block, Fugue or Harmony? ", kHigh));
    // 'x' is not in the set and must be passed over; 'f' must match the capital 'F' in the set and
    // come back as the capital.
    vm::Type("xf");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_EQ(g_out.key, 'F');
    EXPECT_TRUE(RowIs(1, "", kNormal));
    EXPECT_EQ(vm::RowText(2), std::string(80, '#'));
}

TEST_F(StatusLineTest, AskYesNoTakesReturnAsTheDefault) {
    for (char answer : {'Y', 'N'}) {
        SCOPED_TRACE(answer);
        g_out = Outcome{};
        // Static, so the lambda can read it without a capture; it is set again on each pass.
        static char default_answer;
        default_answer = answer;
        vm::Start([](const std::vector<std::string>&) -> int {
            PrepareScreen();
            g_out.yes = tune::AskYesNo("Really quit?", 1, 1, kHigh, kNormal, default_answer);
            g_out.done = true;
            for (;;) pc::ReadKeystroke();  // idle until the test stops it
        });
        EXPECT_TRUE(RowIs(1, std::string("Really quit? [") + answer + "] ", kHigh));
        vm::Tap(pc::kScanEnter);
        vm::Run();
        ASSERT_TRUE(g_out.done);
        EXPECT_EQ(g_out.yes, answer == 'Y');
        EXPECT_TRUE(RowIs(1, "", kNormal));
        // Each pass starts its own program, and TearDown runs only once, after the last pass.
        vm::Stop();
    }
}

TEST_F(StatusLineTest, ReadEditorKeySplitsCharacterAndExtendedKeys) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        for (int i = 0; i < 3; ++i) g_out.editor_keys.push_back(tune::ReadEditorKey());
        return 0;
    });
    vm::Type("a");
    vm::Tap(pc::kScanUp);
    vm::Tap(pc::kScanEnter);
    vm::Run();
    // An assertion that stops the test, because the lines below index three elements. A character
    // key gives its code with scan 0, an extended key gives ch 0 with its scan code, and Return
    // counts as a character, 13.
    ASSERT_EQ(g_out.editor_keys.size(), 3u);
    EXPECT_EQ(g_out.editor_keys[0].ch, 'a');
    EXPECT_EQ(g_out.editor_keys[0].scan, 0);
    EXPECT_EQ(g_out.editor_keys[1].ch, 0);
    EXPECT_EQ(g_out.editor_keys[1].scan, pc::kScanUp);
    EXPECT_EQ(g_out.editor_keys[2].ch, 13);
    EXPECT_EQ(g_out.editor_keys[2].scan, 0);
}

TEST_F(StatusLineTest, WriteNumberRightEndsAtTheRightColumn) {
    struct Case {
        int right_col, width;
        uint16_t value;
        int first_col;
        const char* shown;
    };
    // The first column is right_col - max(width, digits) + 1, so 42 in width 5 ending at 20 starts
    // at 16, with three leading blanks. In the last case the field would start at 3 - 6 + 1 = -2,
    // so only the "345" that falls on columns 1 to 3 is left.
    const Case cases[] = {
        {20, 5, 42, 16, "   42"},    {20, 5, 65535, 16, "65535"},
        {20, 3, 65535, 16, "65535"},  // wider than its field: still ends at column 20
        {20, 1, 0, 20, "0"},         {80, 6, 12345, 75, " 12345"},
        {3, 6, 12345, 1, "345"},  // clipped at the left screen edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // No program is started here; the function is called directly on a reset machine, so each
        // case begins with a blank screen.
        pc::Reset();
        kit::Init();
        for (int col = 1; col <= pc::kCols; ++col) pc::CellAt(5, col) = pc::Cell{'#', kScreenAttr};
        pc::MoveCursor(9, 9);
        tune::WriteNumberRight(c.right_col, 5, 0x4E, c.width, c.value);
        std::string want(80, '#');
        want.replace(static_cast<std::size_t>(c.first_col - 1), std::string(c.shown).size(),
                     c.shown);
        EXPECT_EQ(vm::RowText(5), want);
        // Last column of the field, inclusive. Its leading blanks count as written and must carry
        // 0x4E too, while the cells on either side keep kScreenAttr.
        int last = c.first_col + static_cast<int>(std::string(c.shown).size()) - 1;
        for (int col = 1; col <= pc::kCols; ++col) {
            EXPECT_EQ(vm::AttrAt(5, col), col >= c.first_col && col <= last ? 0x4E : kScreenAttr)
                << "col " << col;
        }
        // A clipped number that ran on past the left edge would land at the end of the row above.
        EXPECT_EQ(vm::RowText(4), std::string(80, ' '));
        EXPECT_EQ(pc::GetCursor().row, 9);
        EXPECT_EQ(pc::GetCursor().col, 9);
    }
}

TEST(HasWildcards, StarOrQuestionMarkAnywhere) {
    struct Case {
        const char* name;
        bool want;
    };
    // Dots and backslashes alone do not count, and an empty name has no wildcard.
    const Case cases[] = {{"", false},       {"SONG.MUZ", false}, {"*", true},    {"S?NG", true},
                          {"C:\\*.*", true}, {"..\\SONG", false}, {"SONG*", true}};
    for (const Case& c : cases) EXPECT_EQ(tune::HasWildcards(c.name), c.want) << c.name;
}

// Turns the speaker record into plain pairs of start time and frequency, which compare as one
// vector; a frequency of 0 marks the speaker falling silent.
std::vector<std::pair<uint64_t, uint32_t>> ToneLog() {
    std::vector<std::pair<uint64_t, uint32_t>> log;
    for (const vm::Tone& t : vm::Tones()) log.push_back({t.at_ms, t.hz});
    return log;
}

TEST_F(StatusLineTest, ErrorToneIsOneSteadyFSharpOf200Ms) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        // Moves the clock off zero, so the log shows that the tone starts when called: on at 30
        // ms, off at 30 + 200 = 230 ms.
        kit::Delay(30);
        tune::ErrorTone();
        return 0;
    });
    ASSERT_TRUE(vm::Ended());
    std::vector<std::pair<uint64_t, uint32_t>> want = {{30, 370}, {230, 0}};
    EXPECT_EQ(ToneLog(), want);
}

TEST_F(StatusLineTest, ShowErrorAndWaitSoundsShowsAndWaitsForAKey) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        tune::ShowErrorAndWait("CAN'T copy block onto itself.");
        g_out.key_left_waiting = kit::KeyPressed();
        g_out.done = true;
        for (;;) pc::ReadKeystroke();  // idle until the test stops it
    });
    // The tone is already over, yet the call has not returned: it is waiting for a key with the
    // message still showing.
    EXPECT_FALSE(g_out.done);
    EXPECT_TRUE(RowIs(1, "CAN'T copy block onto itself.  Press a key.", kHigh));
    std::vector<std::pair<uint64_t, uint32_t>> want = {{0, 370}, {200, 0}};
    EXPECT_EQ(ToneLog(), want);
    vm::Type("abc");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_TRUE(RowIs(1, "", kNormal));
    EXPECT_EQ(kit::TextColour(), kNormal);
    EXPECT_EQ(vm::RowText(2), std::string(80, '#'));
}

TEST_F(StatusLineTest, ShowErrorAndWaitDropsKeysTypedDuringTheTone) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        // Holds the program before the tone, so that vm::Start returns and the keys can be
        // scheduled to arrive while it sounds.
        pc::WaitForInterrupt();  // the script is in place
        tune::ShowErrorAndWait("SORRY, not enough memory.");
        g_out.key_left_waiting = kit::KeyPressed();
        g_out.done = true;
        for (;;) pc::ReadKeystroke();  // idle until the test stops it
    });
    vm::Press(pc::kScanLeftShift);  // wakes the program; Shift gives no keystroke
    // 50 ms falls well inside the 200 ms tone.
    vm::Wait(50);
    vm::Type("xyz");
    vm::Run();
    // No key is scheduled after "xyz", so one of the three must have ended the wait, and the next
    // check shows that the others were dropped.
    ASSERT_TRUE(g_out.done);
    EXPECT_FALSE(g_out.key_left_waiting);
    EXPECT_TRUE(RowIs(1, "", kNormal));
}

TEST_F(StatusLineTest, ReadDigitKeyIgnoresKeysOutsideTheSet) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        g_out.key = tune::ReadDigitKey(kit::KeysOf("12345678"));
        // The set decides what is accepted, so letters work as well as digits, and the 'y' typed
        // below comes back as 'Y'.
        int second = tune::ReadDigitKey(kit::KeysOf("YN"));
        g_out.yes = second == 'Y';
        g_out.done = true;
        for (;;) pc::ReadKeystroke();  // idle until the test stops it
    });
    // '9' is a digit but lies outside the 1 to 8 of the first set, so it must be ignored like the
    // letter.
    vm::Type("a9");
    vm::Tap(pc::kScanEsc);
    vm::Tap(pc::kScanF1);
    vm::Keystroke(0, 0x86);  // F12: past every code, passed over
    vm::Tap(pc::kScanEnter);
    vm::Run();
    EXPECT_FALSE(g_out.done);
    EXPECT_EQ(vm::RowText(1), std::string(80, '#'));  // nothing shown
    vm::Type("3");
    vm::Run();
    // The '3' answered the first call only; the second is still waiting for Y or N.
    EXPECT_FALSE(g_out.done);
    EXPECT_EQ(g_out.key, '3');
    vm::Type("y");
    vm::Run();
    ASSERT_TRUE(g_out.done);
    EXPECT_TRUE(g_out.yes);
}

TEST_F(StatusLineTest, ShowChangingWritesAtTheCursorTakesTheHighlightAndMarksTheTuneChanged) {
    vm::Start([](const std::vector<std::string>&) -> int {
        PrepareScreen();
        tune::ClearStatusLine(kNormal);
        kit::Write("Transpose by 2: ");
        // Borrows the yes field to carry the saved flag from before the call, so the later check
        // proves a change from true to false.
        g_out.yes = tune::Tune().saved;
        tune::ShowChanging();
        return 0;
    });
    ASSERT_TRUE(vm::Ended());
    EXPECT_TRUE(g_out.yes);
    EXPECT_FALSE(tune::Tune().saved);  // the tune now counts as changed
    // The message keeps the colour in force when it was written; the highlight applies only to
    // what is written after it.
    EXPECT_TRUE(RowIs(1, "Transpose by 2: ... changing ...", kNormal));
    EXPECT_EQ(kit::TextColour(), kHigh);
}

}  // namespace
