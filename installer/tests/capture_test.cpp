// The key capture and the hook it shares a byte with: which press it takes,
// what still reaches the keyboard input, and the block moving step by step.
#include <gtest/gtest.h>

#include "capture_key.h"
#include "installer/installer_state.h"
#include "platform/backends/virtual/vm.h"
#include "platform/kit/kit.h"
#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"

namespace installer_test {
namespace {

constexpr uint8_t kSpace = pc::kScanSpace, kA = pc::kScanA, kBackquote = pc::kScanBackquote,
                  kLeftShift = pc::kScanLeftShift, kBackslash = pc::kScanBackslash;
constexpr int kRow = 11;

struct Captured {
    int scan = -1;
    bool keystroke_waiting = false;
    pc::Keystroke keystroke;
    bool cursor_visible = true;
};

// A program that waits for a go key (so the test can schedule), then
// captures one key on kRow and looks at the keyboard input.
Captured g_out;
int CaptureProgram(const std::vector<std::string>&) {
    installer::ResetState();
    kit::Init();
    pc::InstallKeyboardHook(installer::KeyboardHook);
    kit::ReadKey();
    g_out = Captured{};
    g_out.scan = installer::CaptureKey(kRow);
    g_out.cursor_visible = pc::GetCursor().visible;
    g_out.keystroke_waiting = pc::KeyWaiting();
    if (g_out.keystroke_waiting) g_out.keystroke = pc::ReadKeystroke();
    pc::RemoveKeyboardHook();
    return 0;
}

class Capture : public ::testing::Test {
   protected:
    void SetUp() override { vm::Start(CaptureProgram); }
    void TearDown() override { vm::Stop(); }
    void Go() {
        vm::Tap(kSpace);
        vm::Wait(300);
    }
};

TEST_F(Capture, ACharacterKeyIsTakenAndStillTyped) {
    Go();
    vm::Release(kA);  // a release alone is no key press
    vm::Wait(300);
    vm::Tap(kBackquote);
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(g_out.scan, kBackquote);
    EXPECT_FALSE(g_out.cursor_visible);
    ASSERT_TRUE(g_out.keystroke_waiting);
    EXPECT_EQ(g_out.keystroke.ch, '`');
    EXPECT_EQ(g_out.keystroke.scan, kBackquote);
}

TEST_F(Capture, ShiftIsTakenAndTypesNothing) {
    Go();
    vm::Press(kLeftShift);
    vm::Wait(300);
    vm::Release(kLeftShift);
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(g_out.scan, kLeftShift);
    EXPECT_FALSE(g_out.keystroke_waiting);
}

TEST_F(Capture, TheFirstPressWithinOneStepCounts) {
    // Both presses and both releases arrive inside one step of the block.
    Go();
    vm::Tap(kBackslash);
    vm::Tap(kBackquote);
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(g_out.scan, kBackslash);
}

TEST(CaptureBlock, MovesOneColumnPerStepAndWrapsAfterThree) {
    for (int steps = 0; steps < 7; ++steps) {
        SCOPED_TRACE(steps);
        vm::Start(CaptureProgram);
        vm::Tap(kSpace);
        // The key comes during the delay after step `steps`; the next step takes it.
        vm::Wait(steps * installer::kCaptureStepMs + installer::kCaptureStepMs / 2);
        vm::Tap(kBackquote);
        vm::Run();
        ASSERT_TRUE(vm::Ended());
        int block_col = installer::kCaptureFirstCol + (steps + 1) % 3;
        for (int col = installer::kCaptureFirstCol; col < installer::kCaptureFirstCol + 3; ++col) {
            EXPECT_EQ(vm::CharAt(kRow, col), col == block_col ? 0xDB : ' ') << "column " << col;
            EXPECT_EQ(vm::AttrAt(kRow, col), installer::kNormalColour);
        }
        // Nothing painted on the other capture row.
        EXPECT_EQ(vm::CharAt(16, block_col), ' ');
        vm::Stop();
    }
}

}  // namespace
}  // namespace installer_test
