// The hook, the scan queue and the held-key stack, driven through the PC's
// keyboard interrupt without a program running.
#include "keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "key_table.h"
#include "piano_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"

namespace {

// Each test starts with no keys down and empty piano state, and feeds raw scan bytes through the
// installed hook. A byte with the high bit set is a release: 0x90 releases key 0x10.
class KeyboardTest : public ::testing::Test {
   protected:
    void SetUp() override {
        pc::Reset();
        piano::ResetPianoState();
        pc::InstallKeyboardHook(piano::KeyboardHook);
    }
    void TearDown() override { pc::RemoveKeyboardHook(); }

    static void Send(uint8_t byte) {
        pc::KeyEvent e;
        e.scan_byte = byte;
        pc::DeliverKey(e);
    }
    // Taking the events also empties the queue, so a second call returns only what was sent since
    // the first.
    static std::vector<uint8_t> Drain() {
        std::vector<uint8_t> out;
        uint8_t b = 0;
        while (piano::TakeScanEvent(b)) out.push_back(b);
        return out;
    }
};

TEST_F(KeyboardTest, RepeatsAndStrayReleasesNeverReachTheQueue) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> queued;
    };
    // In the interleaved row the second 0x11 is a repeat although 0x10 was released in between:
    // down state is kept for each key separately. The last row covers the highest make code, whose
    // release is 0xFF.
    const Case cases[] = {
        {"press and release", {0x10, 0x90}, {0x10, 0x90}},
        {"auto-repeat", {0x10, 0x10, 0x10, 0x90}, {0x10, 0x90}},
        {"release of a key that is up", {0x91, 0x10, 0x90, 0x90}, {0x10, 0x90}},
        {"two keys interleaved", {0x10, 0x11, 0x90, 0x11, 0x91}, {0x10, 0x11, 0x90, 0x91}},
        {"code 0x7F", {0x7F, 0xFF}, {0x7F, 0xFF}},
    };
    for (const Case& c : cases) {
        // The framework calls this once per test, not per row; calling it again keeps one row's
        // keys and events out of the next.
        SetUp();
        for (uint8_t b : c.bytes) Send(b);
        EXPECT_EQ(Drain(), c.queued) << c.name;
    }
}

TEST_F(KeyboardTest, FullQueueKeeps127EventsAndDropsTheRest) {
    // 70 presses and releases make 140 events, 13 more than the queue keeps.
    for (int i = 0; i < 70; ++i) {
        Send(0x1E);
        Send(0x9E);
    }
    std::vector<uint8_t> got = Drain();
    ASSERT_EQ(got.size(), 127u);
    // The oldest events survive in order. Index 126 is even, so the last one kept is a press whose
    // release was dropped.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i % 2 ? 0x9E : 0x1E) << i;
    // Room again once taken.
    Send(0x1F);
    EXPECT_EQ(Drain(), std::vector<uint8_t>{0x1F});
}

// Three separate records are told apart here: queued events, the held stack, and which keys are
// down. ResetKeys empties the first two; ClearKeysDown is needed for the third.
TEST_F(KeyboardTest, ResetKeysForgetsQueueAndStackButNotWhatIsDown) {
    Send(0x10);
    piano::PushHeldKey(pc::kScanQ);
    Send(0x11);
    piano::ResetKeys();
    EXPECT_FALSE(piano::ScanEventWaiting());
    EXPECT_EQ(piano::HeldKeyCount(), 0);
    // Q and W are still down: Q's repeats are dropped until it comes up.
    Send(0x10);
    // Had the reset also forgotten the down keys, this repeat would be queued as a new press.
    EXPECT_TRUE(Drain().empty());
    Send(0x90);
    Send(0x10);
    EXPECT_EQ(Drain(), (std::vector<uint8_t>{0x90, 0x10}));
    // All keys up: W's release is dropped, and a new press of it is seen.
    piano::ClearKeysDown();
    Send(0x91);
    EXPECT_TRUE(Drain().empty());
    Send(0x11);
    EXPECT_EQ(Drain(), std::vector<uint8_t>{0x11});
}

TEST_F(KeyboardTest, HeldStackRemovesLowestSlotAndDropsOldestWhenFull) {
    // Slots count from 1, oldest first: 0x10, 0x11, 0x12, 0x11. Removing 0x11 takes slot 2, and
    // the entries above move down one.
    for (uint8_t k : {0x10, 0x11, 0x12, 0x11}) piano::PushHeldKey(k);
    piano::RemoveHeldKey(pc::kScanW);  // the lower of the two
    ASSERT_EQ(piano::HeldKeyCount(), 3);
    EXPECT_EQ(piano::S().held[1], 0x10);
    EXPECT_EQ(piano::S().held[2], 0x12);
    EXPECT_EQ(piano::S().held[3], 0x11);
    piano::RemoveHeldKey(pc::kScanZ);  // not held: nothing changes
    EXPECT_EQ(piano::HeldKeyCount(), 3);

    piano::ResetPianoState();
    // The values 1 to 64 go into 63 slots, so the 64th push drops the 1. Slot n then holds n + 1,
    // which the checks at both ends confirm.
    for (int i = 1; i <= 64; ++i) piano::PushHeldKey(static_cast<uint8_t>(i));
    ASSERT_EQ(piano::HeldKeyCount(), 63);
    EXPECT_EQ(piano::OldestHeldKey(), 2);
    EXPECT_EQ(piano::S().held[63], 64);
    EXPECT_EQ(piano::S().held[62], 63);
}

// A setting is the scan code that should play a row's note. The row, its label and its bit in the
// key set must all move there, and the old place must fall silent.
TEST(KeyTable, ExtraKeySettingMovesTheRowAndTheKeySet) {
    struct Case {
        uint16_t setting;
        uint8_t own_row;
    };
    for (Case c : {Case{0x29, 0x01}, Case{0x2A, 0x2B}, Case{0x56, 0x2B}}) {
        piano::ResetPianoState();
        piano::LoadKeyTable();
        uint8_t set[32] = {};
        // The set holds one bit per scan code: 0x2B is byte 5, bit 3, so set[5] becomes 0x08.
        set[c.own_row >> 3] = static_cast<uint8_t>(1u << (c.own_row & 7));
        // The expected values come from the shipped table, because the move clears the row in the
        // working one.
        piano::PianoKey own = piano::ShippedKeyRow(c.own_row);
        piano::MoveKeyRow(c.own_row, c.setting, set);
        // is_piano_key is worked out from the set, so this must follow the move that changes the
        // set.
        piano::DerivePianoKeys(set);
        const piano::PianoKey& moved = piano::S().key_table[c.setting];
        EXPECT_EQ(moved.label_col, own.label_col);
        EXPECT_EQ(moved.label_row, own.label_row);
        EXPECT_EQ(moved.octave_offset, own.octave_offset);
        EXPECT_EQ(moved.pitch, own.pitch);
        EXPECT_EQ(piano::S().key_table[c.own_row].pitch, 0);
        EXPECT_TRUE(piano::S().is_piano_key[c.setting]);
        EXPECT_FALSE(piano::S().is_piano_key[c.own_row]);
    }
    // The setting that names the row itself keeps it.
    piano::LoadKeyTable();
    // 0x02 is bit 1 of byte 0, scan code 0x01. Moving a row onto itself must not end with it
    // cleared.
    uint8_t set[32] = {0x02};
    piano::MoveKeyRow(0x01, 0x01, set);
    EXPECT_EQ(set[0], 0x02);
    EXPECT_EQ(piano::S().key_table[0x01].pitch, 11);
}

TEST(KeyTable, EveryShippedRowHasItsPlace) {
    // Upper rows sound an octave above the lower rows; white and black keys
    // sit on their own screen rows; Backspace alone lies off the screen.
    int on_screen = 0, off_screen = 0;
    // Make codes have seven bits, so 128 values cover the keyboard.
    for (int scan = 0; scan < 128; ++scan) {
        piano::PianoKey k = piano::ShippedKeyRow(static_cast<uint8_t>(scan));
        // Row 0 marks a scan code that is not a piano key.
        if (k.label_row == 0) continue;
        if (piano::LabelOnScreen(k)) {
            ++on_screen;
            EXPECT_TRUE(k.label_row == 3 || k.label_row == 5 || k.label_row == 7 ||
                        k.label_row == 9);
            EXPECT_GE(k.pitch, 1);
            EXPECT_LE(k.pitch, 12);
        } else {
            ++off_screen;
            EXPECT_EQ(scan, 0x0E);
        }
    }
    // The loop skips rows without a label, so only these totals would show that a key had been
    // lost from the table.
    EXPECT_EQ(on_screen, 42);
    EXPECT_EQ(off_screen, 1);
}

}  // namespace
