// The PC state module driven through the virtual machine: the hook sees
// make and break codes in order and before the BIOS queue, delays move the
// clock exactly, scripted keys arrive at their times, breaks end with 255.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backends/virtual/vm.h"
#include "platform/dos/dos.h"
#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"

namespace {

struct Seen {
    uint8_t scan;
    uint32_t hundredths;
    bool bios_had_key;  // was the keystroke already queued when the hook ran?
};
std::vector<Seen> g_seen;

void RecordingHook() {
    g_seen.push_back({pc::ReadKeyboardPort(), pc::TimeOfDayHundredths(), pc::KeyWaiting()});
}

class MachineTest : public ::testing::Test {
   protected:
    void SetUp() override { g_seen.clear(); }
    void TearDown() override { vm::Stop(); }
};

TEST_F(MachineTest, HookSeesEveryScanByteAtItsTimeBeforeTheKeystroke) {
    vm::Start([](const std::vector<std::string>&) -> int {
        pc::InstallKeyboardHook(RecordingHook);
        pc::Keystroke k = pc::ReadKeystroke();
        pc::WriteModeControl(k.ch);  // hand the character back through visible state
        for (;;) pc::WaitForInterrupt();
    });
    vm::Press(0x10);
    vm::Wait(500);
    vm::Release(0x10);
    vm::Run();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].scan, 0x10);
    EXPECT_EQ(g_seen[1].scan, 0x90);
    EXPECT_EQ(g_seen[1].hundredths - g_seen[0].hundredths, 50u);
    EXPECT_FALSE(g_seen[0].bios_had_key);
    EXPECT_EQ(pc::ModeControl(), 'q');
    EXPECT_FALSE(vm::Ended());
}

TEST_F(MachineTest, DelaysMoveTheClockAndLogTonesAtTheirTimes) {
    vm::Start([](const std::vector<std::string>&) -> int {
        pc::Sound(440);
        pc::Delay(250);
        pc::Sound(440);  // no change: not logged
        pc::Delay(5);
        pc::NoSound();
        pc::Delay(1000);
        pc::Sound(262);
        return 3;
    });
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 3);
    std::vector<std::pair<uint64_t, uint32_t>> tones;
    for (const vm::Tone& t : vm::Tones()) tones.push_back({t.at_ms, t.hz});
    std::vector<std::pair<uint64_t, uint32_t>> want = {{0, 440}, {255, 0}, {1255, 262}};
    EXPECT_EQ(tones, want);
}

TEST_F(MachineTest, KeysScheduledDuringADelayArriveInsideIt) {
    vm::Start([](const std::vector<std::string>&) -> int {
        pc::InstallKeyboardHook(RecordingHook);
        pc::WaitForInterrupt();  // first key: the test's script is in place
        int polls = 0;
        while (!pc::KeyWaiting()) {
            pc::Delay(100);
            ++polls;
        }
        return polls;
    });
    vm::Press(pc::kScanAlt);  // no keystroke of its own
    vm::Wait(350);
    vm::Press(0x2F);
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 4);  // the key at 350 ms is seen after the fourth delay
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].hundredths - g_seen[0].hundredths, 35u);
}

int g_handler_code = -1;
void RememberExitCode() {
    g_handler_code = dos::ExitCode();
}

TEST_F(MachineTest, BreakEndsTheProgramThroughItsExitHandlers) {
    g_handler_code = -1;
    vm::Start([](const std::vector<std::string>&) -> int {
        dos::AddExitHandler(RememberExitCode);
        for (;;) pc::ReadKeystroke();
        return 0;
    });
    vm::Break();
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::ExitCode(), 255);
    EXPECT_EQ(g_handler_code, 255);
}

TEST_F(MachineTest, TypedTextArrivesAsBiosKeystrokesWithShift) {
    vm::Start([](const std::vector<std::string>&) -> int {
        std::string got;
        while (got.size() < 5) got += static_cast<char>(pc::ReadKeystroke().ch);
        for (std::size_t i = 0; i < got.size(); ++i)
            pc::CellAt(1, 1 + static_cast<int>(i)).ch = static_cast<uint8_t>(got[i]);
        return 0;
    });
    vm::Type("aB:1!");
    vm::Run();
    ASSERT_TRUE(vm::Ended());
    EXPECT_EQ(vm::RowText(1).substr(0, 5), "aB:1!");
}

}  // namespace
