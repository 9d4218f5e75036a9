// Keystrokes beyond the 15 of the BIOS buffer wait in order until the
// program takes keys (a paste arrives whole); the hook sees every scan byte
// at once; past the type-ahead bound keystrokes are dropped and reported.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

int g_hook_calls = 0;
void CountingHook() {
    ++g_hook_calls;
}

pc::KeyEvent Typed(char c) {
    pc::KeyEvent e;
    e.scan_byte = 0x1E;
    e.has_keystroke = true;
    e.keystroke = {static_cast<uint8_t>(c), 0x1E};
    return e;
}

std::string TakeAll() {
    std::string got;
    while (pc::KeyWaiting()) got += static_cast<char>(pc::ReadKeystroke().ch);
    return got;
}

class TypeAhead : public ::testing::Test {
   protected:
    void SetUp() override {
        pc::Reset();
        g_hook_calls = 0;
        pc::InstallKeyboardHook(CountingHook);
    }
    void TearDown() override { pc::Reset(); }
};

TEST_F(TypeAhead, PasteArrivesWholeAndInOrder) {
    std::string paste;
    for (int i = 0; i < 2048; ++i) paste += static_cast<char>('!' + (i * 7) % 90);
    for (char c : paste) EXPECT_TRUE(pc::DeliverKey(Typed(c)));
    EXPECT_EQ(g_hook_calls, 2048);  // the interrupt is never held back
    // Taken a few at a time, with more typed in between: still in order.
    std::string got;
    for (int i = 0; i < 10; ++i) got += static_cast<char>(pc::ReadKeystroke().ch);
    EXPECT_TRUE(pc::DeliverKey(Typed('#')));
    got += TakeAll();
    EXPECT_EQ(got, paste + "#");
}

TEST_F(TypeAhead, BeyondTheBoundKeystrokesAreDroppedAndSaidSo) {
    int kept = 0;
    int dropped_at = -1;
    for (int i = 0; i < 20000 && dropped_at < 0; ++i) {
        if (pc::DeliverKey(Typed('a' + i % 26)))
            ++kept;
        else
            dropped_at = i;
    }
    // The BIOS buffer's 15, then 8192 of type-ahead.
    ASSERT_EQ(dropped_at, 15 + 8192);
    EXPECT_EQ(kept, dropped_at);
    // Releases carry no keystroke and are never dropped.
    pc::KeyEvent release;
    release.scan_byte = 0x9E;
    EXPECT_TRUE(pc::DeliverKey(release));
    // Room again once the program takes one.
    (void)pc::ReadKeystroke();
    EXPECT_TRUE(pc::DeliverKey(Typed('z')));
    std::string rest = TakeAll();
    ASSERT_EQ(rest.size(), static_cast<std::size_t>(kept));
    EXPECT_EQ(rest.back(), 'z');
    for (int i = 0; i < 30; ++i) pc::DeliverKey(Typed('x'));
    pc::Reset();
    EXPECT_FALSE(pc::KeyWaiting());  // a reset empties the backlog too
}

}  // namespace

namespace {

// A real backend sleeps in BlockFor until its time is up or someone wakes it.
TEST_F(TypeAhead, BlockForWaitsItsTimeUnlessWoken) {
    const auto start = std::chrono::steady_clock::now();
    pc::BlockFor(30000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(pc::VideoMode(), 3);       // the PC starts in colour text mode
    EXPECT_EQ(pc::ModeControl(), 0x29);  // 80 columns, video on, blinking
}

}  // namespace
